#pragma once
// The texts through which the surveyor reads cloud sync: a job's status, the
// phase line under the draft survey home's header, the label of a last sync
// time and the sentence for a job's sync error. Pure functions; dates in
// local time with en_US month names.

#include "core/sync/sync_state.h"
#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace tw {

// "Synced", "Waiting to sync", "Syncing…", "Not synced — tap for details",
// "Synced — changes merged".
QString syncStatusText(JobSyncStatus status);

// "today 09:05", "yesterday 18:40", "3 Mar 07:15" (this year), "31 Dec 2025
// 23:10" (another year, or a time in the future). Days are counted between
// the local calendar dates, so a daylight-saving night changes nothing.
QString lastSyncedLabel(TimePoint time, TimePoint now = Clock::current()->now());

// The phase line; none in phase disabled.
std::optional<QString> syncPhaseLine(SyncPhase phase, std::optional<TimePoint> lastSynced,
                                     TimePoint now = Clock::current()->now());

// The sentence for a stored sync error ("too_large:<hash>", "server_error",
// ...); none for no text and for codes without one.
std::optional<QString> syncErrorReason(const std::optional<QString>& storedError);

}  // namespace tw
