/*
 * Locates the resources folder from the executable's folder and derives the others from it.
 * found() checks the disk at each call and keeps no result, and find_about_file searches the
 * folders it is given.
 */
#include "shell/resource_folders.h"

#include <QDir>
#include <QFileInfo>
#include <iostream>

#include "config/folders.h"

// TAVREL_INSTALLED_RESOURCES: the installed resources folder relative to the installed
// executable's folder, from the build's install layout.

namespace tavrel {

// Works on the path text alone, so the folder need not exist: /opt/src/pkg/resources gives the
// root /opt/src.
ResourceFolders ResourceFolders::at(const QString& resources) {
    const QString clean = QDir::cleanPath(resources);
    return {clean, QDir::cleanPath(clean + "/../..")};
}

QStringList ResourceFolders::candidates() {
    const QString exe_dir = QString::fromStdString(application_directory());
    return {QDir::cleanPath(exe_dir + "/resources"),
            QDir::cleanPath(exe_dir + "/" + QStringLiteral(TAVREL_INSTALLED_RESOURCES))};
}

ResourceFolders ResourceFolders::found() {
    const QStringList paths = candidates();
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) return at(path);
    }
    // candidates() returns two paths, so front() is valid here.
    return at(paths.front());
}

void warn_if_resources_missing() {
    // found() returns a path even when no candidate exists, so the folder is tested again here.
    if (QFileInfo(ResourceFolders::found().resources).isDir()) return;
    std::cerr << "Tavrel: resources folder not found in " << ResourceFolders::candidates().join(" or ").toStdString()
              << std::endl;
}

QString find_about_file(const ResourceFolders& folders, const QString& name) {
    for (const QString& folder : {folders.root, folders.about()}) {
        const QString path = folder + "/" + name;
        // A directory with the wanted name does not count as a match.
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace tavrel
