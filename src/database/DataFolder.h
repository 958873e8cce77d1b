#pragma once

#include <QString>
#include <QStringList>

namespace tolvi {

// What decides the data folder, read from the process. Tests make one by hand.
struct DataFolderEnvironment
{
    QStringList arguments; // the launch arguments, program name first
    QString dataHome;      // $XDG_DATA_HOME, or ~/.local/share
    QString runtimeDir;    // $XDG_RUNTIME_DIR as set; may be empty
    QString tempDir;       // where a private fallback for the runtime folder is made

    static DataFolderEnvironment current();
};

// Where the history lives.
//
// The data folder holds tolvi.sqlite (with its companion files) and the media folders
// Images, Videos and Audio; every stored media path is relative to it. In demonstration
// mode (DemoMode) the process works on a folder "tolvi-demo" in the per-user runtime folder
// instead.
namespace DataFolder {

// The data folder of this process: path(DemoMode::isOn()).
QString path();

// The data folder for a mode, as an absolute path without a trailing slash:
//   normal: $XDG_DATA_HOME/Tolvi
//   demo:   $XDG_RUNTIME_DIR/tolvi-demo. When that variable is unset or names a folder that
//           is not ours alone (missing, another owner, open to group or others), a private
//           folder (mode 0700, random name, removed at exit) is made in the temporary folder
//           once per process, and the demo folder is "tolvi-demo" inside it. If even that
//           cannot be made, the result is empty.
// It creates nothing else: users create the data folder (FileTree::makePrivateDirectory)
// and their subfolders themselves.
QString path(bool demo);
QString path(bool demo, const DataFolderEnvironment &environment);

} // namespace DataFolder
} // namespace tolvi
