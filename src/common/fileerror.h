#pragma once
// File errors as the windows report them: a number and a description.

#include <QFileDevice>
#include <QString>

namespace tvx {

struct FileError {
    int number = 0; // 0: no error
    QString description;
    // The file the error is about and what is wrong with it, as the messages
    // add it to their own text ("board1.KVL cannot be read: permission
    // denied"); empty when the error names no file.
    QString about{};

    bool failed() const { return number != 0; }
    explicit operator bool() const { return failed(); }

    // The fixed texts: 52 "Bad Filename or Number", 53 "File not Found",
    // 61 "Disk Full", 71 "Disk Not Installed", 75 "Invalid File Name",
    // followed by ": " and what the error is about when it names a file;
    // any other: "File Error " followed by the number, two blanks and the
    // description.
    QString text() const;
    // The fixed text of 52, 53, 61, 71 and 75, or an empty text.
    QString knownText() const;

    static FileError fromErrno(int err);
    // From a failed Qt file operation; uses errno when Qt has nothing better.
    static FileError fromDevice(const QFileDevice& dev, int savedErrno);
    static FileError make(int number); // with the usual description of that number
    // The error base about one file: about as above, and the description
    // followed by ": " and about, so that every message naming the
    // description names the file and why.
    static FileError onFile(FileError base, const QString& about);
    // "name cannot be <doing>: <the system's reason for err>", with the
    // error number of err.
    static FileError onFile(int err, const QString& fileName, const QString& doing);

    // The file fileName and why, for a message that adds them after its own
    // text: what the error is about, or its description where that names
    // the file already, or "fileName cannot be <doing>: <description>".
    // Empty when nothing failed.
    QString fileAndWhy(const QString& fileName, const QString& doing) const;
};

} // namespace tvx
