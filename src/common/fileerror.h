#pragma once
// File errors as the windows report them: a number and a description.

#include <QFileDevice>
#include <QString>

namespace tvx {

struct FileError {
    int number = 0; // 0: no error
    QString description;

    bool failed() const { return number != 0; }
    explicit operator bool() const { return failed(); }

    // The fixed texts: 52 "Bad Filename or Number", 53 "File not Found",
    // 61 "Disk Full", 71 "Disk Not Installed", 75 "Invalid File Name";
    // any other: "File Error " followed by the number, two blanks and the
    // description.
    QString text() const;
    // The fixed text of 52, 53, 61, 71 and 75, or an empty text.
    QString knownText() const;

    static FileError fromErrno(int err);
    // From a failed Qt file operation; uses errno when Qt has nothing better.
    static FileError fromDevice(const QFileDevice& dev, int savedErrno);
    static FileError make(int number); // with the usual description of that number
};

} // namespace tvx
