#pragma once
// The author and acknowledgments windows: a text and pictures read once, from the root folder
// or else the about folder.

#include <QDialog>

#include "shell/resource_folders.h"

namespace tavrel {

inline constexpr const char* AUTHOR_TEXT_FILE = "Author.txt";
inline constexpr const char* AUTHOR_PHOTO_FILE = "emblem.jpg";
inline constexpr const char* ACKNOWLEDGMENTS_FILE = "ack.jpg";
inline constexpr int AUTHOR_PHOTO_HEIGHT = 360;

/// "Author.txt" from the first folder that has it, trimmed, or the text for its absence.
QString author_text(const ResourceFolders& folders);

/// The initial size of the acknowledgments window for a picture of picture_size (none when
/// empty).
QSize acknowledgments_window_size(const QSize& picture_size);

class AuthorDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AuthorDialog(QWidget* parent, const ResourceFolders& folders = ResourceFolders::found());
};

class AcknowledgmentsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AcknowledgmentsDialog(QWidget* parent, const ResourceFolders& folders = ResourceFolders::found());
};

}  // namespace tavrel
