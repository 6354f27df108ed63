#pragma once
// The program folder: one writable folder holding jobs, the site directory,
// the port settings, the password file, plist.mdb and the fixed resources.
// It is the folder named by TOLVANEX_HOME when that is set, else the
// program's data folder under the user's home ($XDG_DATA_HOME/Tolvanex,
// by default ~/.local/share/Tolvanex).

#include <QString>

namespace tvx {

QString programFolder();
// Path of a file in the program folder.
QString inProgramFolder(const QString& name);
// Creates the folder when missing and copies the fixed resources (icon,
// pictures) into it when missing. Returns false when it cannot be created;
// programFolderFailure() then names the folder and the cause.
bool prepareProgramFolder();
// Why the last prepareProgramFolder() could not make the folder, as
// "the program folder <path> cannot be made (<cause>)"; empty when it could.
QString programFolderFailure();
// Overrides the folder (tests); an empty text goes back to the default.
void setProgramFolder(const QString& path);

} // namespace tvx
