#pragma once
// The steps of start-up and exit that belong to other windows: the splash,
// the password file and login, the connection window, the link and the board
// file. The main window calls them in its own order.

namespace tvx::startup {

// Puts the menus, toolbar, openers and start-up steps into the main window
// and makes it the link's host; called once before the main window loads.
void install();

// Registers, once, the openers of the windows the menus reach.
void registerOpeners();

void showSplash();
void closeSplash();
// Reads the password file; true when passwords are enabled.
bool readPasswords();
// Shows the login window modal (passwords enabled).
void showLogin();
// Shows the connection window modal (passwords disabled).
void showConnection();
// Closes the link. full: also switches the gateway's pass-through off (when
// the gateway is in use) and closes the TCP client; otherwise only the serial
// port is closed.
void closeLinks(bool full);
void closeBoardFile();
// Closes the TCP client and the serial port, as Hangup does (nothing is sent
// to the board), leaves no TCP link in use and clears the carrier-detect
// flag.
void hangupLinks();
// Save Job: collects every loaded data-set window into the record array and
// writes the board file.
void saveJob();

} // namespace tvx::startup
