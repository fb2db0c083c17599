#pragma once
// The surveyor's stand-alone tools, in the order the tools home shows them.
// Each entry builds a fresh screen on every tap, so nothing typed into a tool
// outlives its page.

#include "shell/screen_builder.h"

#include <QList>
#include <QString>

namespace tw {

struct ToolEntry {
  QString title;
  QString icon;  // icon name (shell/icons.h)
  ScreenBuilder builder;
};

// "Cargo Intake", "Sea Distance", "Stowage Factors"; built on first use and
// kept for the life of the program.
const QList<ToolEntry>& toolsRegistry();

}  // namespace tw
