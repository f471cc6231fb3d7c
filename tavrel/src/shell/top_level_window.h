#pragma once
// The informational windows are top-level, non-modal windows of their own (not dialogs kept
// above the main window), with a title, an icon and a Close box.

#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>

namespace tavrel {

inline void make_top_level_window(QDialog* dialog, const QString& title, const QIcon& icon) {
    dialog->setWindowTitle(title);
    dialog->setWindowIcon(icon);
    dialog->setWindowFlags((dialog->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    dialog->setModal(false);
}

/// A button box with a single Close button; it and any accept or reject of it close the window.
inline QDialogButtonBox* close_box(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    return buttons;
}

}  // namespace tavrel
