// The saved moments of a program (Ctrl+F2 saves, Ctrl+F3 loads): replays cut at the moment,
// in slots 1 to 9 under $XDG_STATE_HOME/dosten/saves/NAME/, so that they outlast the run.
#pragma once

#include "scripted/replay_record.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

inline constexpr int kSaveSlots = 9;

// The program's folder of saves; nullopt when the user has no state folder.
std::optional<std::filesystem::path> saves_folder(std::string_view program);

std::filesystem::path slot_file(const std::filesystem::path& folder, int slot);

// The first slot without a save; with all nine taken, the one saved longest ago.
int next_free_slot(const std::filesystem::path& folder);
// The slot saved last; nullopt when there is none.
std::optional<int> latest_slot(const std::filesystem::path& folder);

// The slots that hold a save, each with when it was saved ("slot 3", "2024-05-01 12:03").
struct SavedSlot {
    int slot;
    std::string saved_at;
};
std::vector<SavedSlot> saved_slots(const std::filesystem::path& folder);

// A save: the run until now in the slot's file (its folder made if missing).
dosten::Done save_to_slot(const std::filesystem::path& folder, int slot,
                          const ReplayRecord& record);

}  // namespace console::detail
