#pragma once
// Where the program's shipped data lies: the resources folder (icons, help, about, qml) beside
// the executable in a build tree, or under the installed data folder after an install.

#include <QString>
#include <QStringList>

namespace tavrel {

struct ResourceFolders {
    QString resources;  ///< holds icons/, help/, about/ and qml/
    QString root;       ///< the folder above the package folder; searched before about/

    QString icons() const { return resources + "/icons"; }
    QString help() const { return resources + "/help"; }
    QString about() const { return resources + "/about"; }

    /// The folders of a resources folder: the root is two levels above it.
    static ResourceFolders at(const QString& resources);
    /// The first existing of <exe dir>/resources and the installed data folder; when neither
    /// exists, the first (so that every look-up simply finds nothing).
    static ResourceFolders found();
    /// The candidates found() tries, in order.
    static QStringList candidates();
};

/// Says on standard error when no resources folder is found, so that a broken install shows.
void warn_if_resources_missing();

/// The first of root/name and about/name that exists as a file; empty when neither does.
QString find_about_file(const ResourceFolders& folders, const QString& name);

}  // namespace tavrel
