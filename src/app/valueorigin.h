#pragma once
// Where a value of a data set came from, and what every road does with it:
// the one rule, written once. Each value carries one fact (not the set):
//
//   Read    answered by this board on this connection
//   Typed   a key press (or a click, a list choice) in the value's box
//   Saved   held in this board's file, written by a save of its set, in the
//           layout of the version the board answered
//   Unread  none of these: a new job's blank, a record the relay could not
//           carry into the board's layout, what a failed or partial read
//           left; shown as a default, never a number of the board's
//
// Walk a row to follow a value along the roads:
//
// | came from | shown     | window's Send    | bulk send | save          | relay           | refill (from the file) |
// |-----------|-----------|------------------|-----------|---------------|-----------------|------------------------|
// | Read      | as read   | goes             | goes      | writes: Saved | carries: Saved  | Saved (Read if equal)  |
// | Typed     | as typed* | goes*            | goes*     | writes: Saved | carries: Saved  | Saved (Typed if equal) |
// | Saved     | as held   | goes             | goes      | writes: Saved | carries: Saved  | Saved                  |
// | Unread    | default   | reads it first;  | Not Sent, | leaves what   | leaves it blank | Unread                 |
// |           |           | else asks**      | counted   | the file held | (Unread)        |                        |
//
//  *  a typed value becomes counts by its input's set-up as the board holds
//     it; where that set-up is Unread it is read first, and the typed text is
//     scaled again once the board answered it. The value's origin keeps the
//     text as typed (DataSetPattern::keepTyped) and the set takes every text
//     in again once the read is answered (retype), the same for every window:
//     no window keeps its own record of what was typed.
//  ** the question names by caption what Yes writes (the window's values)
//     and No writes nothing; Yes makes them the board's (Read).
//
// What changes a fact: a read the board answered whole makes every value it
// carries Read (and what it does not carry holds nothing of the board's to
// lose); a failed or partial read changes nothing (Unread stays Unread);
// only a key press makes Typed; a refill makes Saved where the file's record
// holds a value a save of the set wrote, else Unread; a save makes Read and
// Typed Saved and leaves Unread as it was.

namespace tvx {

class ValueOrigin {
public:
    enum class From { Read, Typed, Saved, Unread };
    enum class Road { Shown, WindowSend, BulkSend, Save, Relay, Refill };
    enum class Act {
        Show,        // shown as held
        ShowDefault, // shown as the window's default; it is no value
        Goes,        // sent, or written into the file, as held
        ReadFirst,   // the window's Send reads it first, and asks if it cannot
        NotSent,     // the bulk send names the set "Not Sent" and counts it
        KeepFiles,   // the save leaves what the file held
        Carry,       // the relay carries it into the board's layout
        LeaveBlank,  // the relay leaves its record blank
        FromFile,    // the refill takes it from the file's record
    };

    // The table's cell.
    static Act act(From from, Road road);
    // Whether the road may put the value out as it is held (a Send, a save
    // or the relay carrying it).
    static bool goes(From from, Road road);

    // The events that change a fact.
    // A read for the value: answered (whole) or not.
    static From afterRead(From before, bool answered) { return answered ? From::Read : before; }
    // A refill from the board file: the record holds a value a save of the
    // set wrote in the board's layout, or not.
    static From afterRefill(bool recordHeld) { return recordHeld ? From::Saved : From::Unread; }
    // A save of the set into the board file.
    static From afterSave(From before) { return before == From::Unread ? From::Unread : From::Saved; }
    // Yes to the question before writing values nobody read: written as
    // shown, they are what the board holds.
    static From afterYes(From before) { return before == From::Unread ? From::Read : before; }
};

} // namespace tvx
