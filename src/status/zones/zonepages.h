#pragma once
// The zone-box pages of the status window: the tabbed dialog SSTab2 with its
// status, programming, flash-update and calibration tabs. The controls
// carry the names of the zone-box half (vavaistat0-12, setupdat0-25,
// vavout1-4, bmode0-2, saveall, Frame12, ...); they are thin over ZoneBox.

#include "status/zones/zonebox.h"

#include <functional>

class QWidget;

namespace tvx {
class ControlIndex;
}

namespace tvx::zones {

struct ZonePageActions {
    std::function<void()> changed;       // the box state changed: render again
    std::function<void()> saveallFirst;  // the first press of Edit (unticks "Update Enable")
    std::function<void(bool)> sending;   // a send starts (true) or ends: Exit and the tabs
    std::function<void()> openFlash;     // the flash-update page
};

// Builds the pages into page (the zone-box tab of the status window).
void buildZonePages(QWidget* page, ZoneBox& zb, ZonePageActions actions);
// Copies the box state into the controls of the pages (indexed from the
// zone-box tab), touching only those that differ.
void renderZonePages(const ControlIndex& page, const ZoneBox& zb);

} // namespace tvx::zones
