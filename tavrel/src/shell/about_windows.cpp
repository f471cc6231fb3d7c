/*
 * Builds two windows from files looked up through ResourceFolders: a photo beside a text, and one
 * picture in a scroll area. The files are read in the constructors, so an open window does not
 * follow later changes to them. A missing file still gives a usable window, with a message in
 * place of the text or the acknowledgments picture and an empty label in place of the photo.
 */
#include "shell/about_windows.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/icons.h"
#include "shell/screen_fit.h"
#include "shell/top_level_window.h"

namespace tavrel {

namespace {

// A missing file and one that cannot be decoded both end as a null pixmap, so callers need only
// test isNull().
QPixmap about_picture(const ResourceFolders& folders, const QString& name) {
    const QString path = find_about_file(folders, name);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

}  // namespace

QString author_text(const ResourceFolders& folders) {
    QFile file(find_about_file(folders, AUTHOR_TEXT_FILE));
    if (!file.open(QIODevice::ReadOnly)) return "Author information is not available.";
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Adds 48 to the width and 88 to the height for what surrounds the picture, then caps the sum: 800
// x 500 gives 848 x 588, while 2000 x 1500 gives 1100 x 900. A picture with no width or height
// gives 640 x 420.
QSize acknowledgments_window_size(const QSize& picture_size) {
    if (picture_size.isEmpty()) return {640, 420};
    return {std::min(picture_size.width() + 48, 1100), std::min(picture_size.height() + 88, 900)};
}

AuthorDialog::AuthorDialog(QWidget* parent, const ResourceFolders& folders) : QDialog(parent) {
    make_top_level_window(this, "The author", app_icon());
    resize_on_screen(this, QSize(880, 460));
    setMinimumSize(640, 360);

    auto* photo = new QLabel(this);
    photo->setObjectName("authorPhoto");
    photo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    photo->setContentsMargins(0, 0, 8, 0);
    const QPixmap picture = about_picture(folders, AUTHOR_PHOTO_FILE);
    // Only the height is fixed and the width follows the proportions: 1000 x 720 becomes 500 x
    // 360.
    if (!picture.isNull()) photo->setPixmap(picture.scaledToHeight(AUTHOR_PHOTO_HEIGHT, Qt::SmoothTransformation));

    auto* text = new QLabel(author_text(folders), this);
    text->setObjectName("authorText");
    text->setWordWrap(true);
    // Plain text keeps any markup-like characters in the file visible as typed.
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = text->font();
    font.setPointSize(11);
    text->setFont(font);

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(photo);
    row->addWidget(text, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(row, 1);
    layout->addWidget(close_box(this));
}

AcknowledgmentsDialog::AcknowledgmentsDialog(QWidget* parent, const ResourceFolders& folders) : QDialog(parent) {
    make_top_level_window(this, "Acknowledgments", app_icon());
    setMinimumSize(480, 360);

    auto* label = new QLabel(this);
    label->setObjectName("acknowledgmentsPicture");
    label->setAlignment(Qt::AlignCenter);
    const QPixmap picture = about_picture(folders, ACKNOWLEDGMENTS_FILE);
    if (picture.isNull()) {
        label->setText("Acknowledgments image is not available.");
    } else {
        label->setPixmap(picture);
    }

    auto* scroll = new QScrollArea(this);
    // The label keeps its own size, so a picture larger than the window is scrolled and not
    // squeezed. Its content is set before setWidget, which takes the label's size from its size
    // hint.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(label);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(scroll);
    layout->addWidget(close_box(this));
    // Comes last because the size depends on the loaded picture; a null one has size 0 x 0 and so
    // gets the default size.
    resize_on_screen(this, acknowledgments_window_size(picture.size()));
}

}  // namespace tavrel
