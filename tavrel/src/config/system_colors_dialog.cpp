/*
 * Edits a private, merged copy of the theme colours, so the caller's map stays untouched whatever
 * the user does. _colors is the state and the swatches only mirror it: a click goes through
 * _choose_color, which changes the map and then calls _paint for that role. Restore defaults
 * replaces the map and repaints each row.
 */
#include "config/system_colors_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/dialog_items.h"
#include "shell/icons.h"

namespace tavrel {

SystemColorsDialog::SystemColorsDialog(QWidget* parent, const ColorMap& colors)
    : QDialog(parent), _colors(merge_colors(colors)) {
    setWindowTitle("System colors");
    setWindowIcon(app_color_configuration_icon());
    setModal(true);
    setMinimumWidth(420);

    auto* intro = new QLabel("These colors paint the Tavrel chrome and plots. The Qt style stays Fusion.", this);
    intro->setWordWrap(true);

    auto* form = new QFormLayout;
    form->setVerticalSpacing(8);
    for (const DialogItem& entry : EDITABLE_COLOR_ROLES) {
        // A QString copy, which the click handler captures by value and keeps.
        const QString role = entry.id;
        auto* button = new QPushButton(this);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(28);
        connect(button, &QPushButton::clicked, this, [this, role] { _choose_color(role); });
        _swatches.insert(role, button);
        form->addRow(entry.label, button);
        // Must follow the insert, because _paint looks the button up in _swatches and would get a
        // null pointer.
        _paint(role);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _restore = buttons->addButton("Restore defaults", QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_restore, &QPushButton::clicked, this, &SystemColorsDialog::_restore_defaults);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void SystemColorsDialog::_paint(const QString& role) {
    const QString color = QString::fromStdString(_colors.at(role.toStdString()));
    QPushButton* button = _swatches.value(role);
    button->setText(color_name(color));
    button->setStyleSheet(swatch_style(color, 600));
}

void SystemColorsDialog::_choose_color(const QString& role) {
    const QColor initial(QString::fromStdString(_colors.at(role.toStdString())));
    // replace works in place, hence the copy of role: "plot_background" gives the title "Choose
    // plot background".
    const QColor chosen = _choose(this, initial, "Choose " + QString(role).replace('_', ' '));
    if (!chosen.isValid()) return;
    _colors.insert_or_assign(role.toStdString(), chosen.name().toStdString());
    _paint(role);
}

void SystemColorsDialog::_restore_defaults() {
    // Replaces the whole map, so accent_text, which has no row here, is reset too.
    _colors = merge_colors();
    for (const DialogItem& entry : EDITABLE_COLOR_ROLES) _paint(entry.id);
}

}  // namespace tavrel
