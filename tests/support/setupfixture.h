#pragma once
// A simulated main board that keeps titles and holidays, plugged straight
// into the link, and an open board file of a job in the test's program
// folder. The link is online and the refresh may run; no timer is started.

#include "app/form1.h"
#include "boardsim/commands_setup.h"
#include "common/recordfile.h"
#include "support/linkfixture.h"

#include <QDir>
#include <QStringList>

#include <ostream>

namespace tvx::test {

// Record r of a board file as it is on disk.
inline QString boardFileRecord(const QString& path, int r)
{
    QStringList records;
    FileError err;
    if (!record::readTextFile(path, 128, 1695, records, &err))
        return QStringLiteral("<unreadable>");
    return records.value(r - 1);
}

// The frames a simulated board received with that command byte.
inline QList<QByteArray> framesWithCommand(const boardsim::Board& board, int cmd)
{
    QList<QByteArray> out;
    for (const QByteArray& f : board.requests())
        if (f.size() >= 4 && static_cast<std::uint8_t>(f[2]) == cmd)
            out.append(f);
    return out;
}

// 15 dates and 8 flags as the board holds its holidays.
inline QByteArray holidayBytes(std::initializer_list<int> dates, std::initializer_list<int> flags)
{
    QByteArray b(38, '\0');
    int i = 0;
    for (int v : dates)
        b[i++] = char(v);
    i = 30;
    for (int v : flags)
        b[i++] = char(v);
    return b;
}

class SetupTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        boardsim::addHolidayCommands(*board);
        boardsim::addBlockCommands(*board);
        ASSERT_TRUE(QDir(home()).mkpath("Site"));
        boardPath = homeFile("Site/board1.KVL");
        QStringList records(1695);
        prepareRecords(records);
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
        Form1& f = form1();
        ASSERT_TRUE(f.openBoardFile(boardPath));
        ASSERT_TRUE(f.dbopen());
        f.online = 1;
        f.udstop = true;
        f.jobstat = 1;
        f.sysmode = 1;
        Dialogs::clear();
    }

    // The board's firmware and the version the main window read from it.
    void setFirmware(int fw)
    {
        board->setFirmware(fw);
        form1().setVersion(QString::number(fw));
    }

    // The board file's records before it is opened (empty by default).
    virtual void prepareRecords(QStringList&) {}

    // Record r of the record array / of the board file on disk.
    static QString& rec(int r) { return form1().dbdata[r - 1]; }
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }
    // Frames the board received with that command byte.
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }
    // A whole frame: header, data, checksum (3 + the sum of the bytes before
    // it, mod 256) and the end byte.
    static QByteArray wire(int address, int cmd, const QByteArray& data)
    {
        QByteArray f;
        f.append(char(0x05));
        f.append(char(address));
        f.append(char(cmd));
        f.append(char(data.size()));
        f.append(data);
        int sum = 3;
        for (char c : f)
            sum += static_cast<std::uint8_t>(c);
        f.append(char(sum % 256));
        f.append(char(0x03));
        return f;
    }

    QString boardPath;
};

} // namespace tvx::test
