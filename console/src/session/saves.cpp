/*
 * Keeps a program's saved replays as one file per slot, named like "3.replay", in a single folder,
 * and chooses slots by the files' modification times. There is no index beside the files: the slot
 * queries look at the folder afresh on every call, so a file removed or copied in by hand counts
 * at once. Callers get the folder from saves_folder, which creates nothing; save_to_slot makes it
 * on the first save.
 */
#include "session/saves.h"

#include <dosten/platform/user_folders.h>

#include <ctime>
#include <sys/stat.h>

namespace console::detail {
namespace {

// When the slot was saved, on the file's clock; nullopt for an empty slot.
std::optional<std::timespec> saved_time(const std::filesystem::path& folder, int slot) {
    struct stat status {};
    // Whatever cannot be examined or is not a regular file, such as a directory of that name,
    // counts as an empty slot.
    if (::stat(slot_file(folder, slot).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mtim;
}

bool earlier(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

std::optional<std::filesystem::path> saves_folder(std::string_view program) {
    using dosten::platform::UserFolder;
    if (const auto state = dosten::platform::user_folder(UserFolder::state))
        return *state / "dosten" / "saves" / std::string(program);
    return std::nullopt;
}

std::filesystem::path slot_file(const std::filesystem::path& folder, int slot) {
    return folder / (std::to_string(slot) + ".replay");
}

int next_free_slot(const std::filesystem::path& folder) {
    int oldest = 1;
    std::optional<std::timespec> oldest_time;
    for (int slot = 1; slot <= kSaveSlots; ++slot) {
        const auto time = saved_time(folder, slot);
        if (!time) return slot;
        // Strictly earlier, so of two slots with equal times the lower number is reused first.
        if (!oldest_time || earlier(*time, *oldest_time)) {
            oldest = slot;
            oldest_time = time;
        }
    }
    return oldest;
}

std::optional<int> latest_slot(const std::filesystem::path& folder) {
    std::optional<int> latest;
    std::optional<std::timespec> latest_time;
    for (int slot = 1; slot <= kSaveSlots; ++slot) {
        const auto time = saved_time(folder, slot);
        // Not earlier, rather than later, so on equal times the higher slot wins: slots 2 and 5
        // saved at the same instant give 5.
        if (time && (!latest_time || !earlier(*time, *latest_time))) {
            latest = slot;
            latest_time = time;
        }
    }
    return latest;
}

std::vector<SavedSlot> saved_slots(const std::filesystem::path& folder) {
    std::vector<SavedSlot> slots;
    for (int slot = 1; slot <= kSaveSlots; ++slot) {
        const auto time = saved_time(folder, slot);
        if (!time) continue;
        std::tm local{};
        localtime_r(&time->tv_sec, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        slots.push_back({slot, text});
    }
    return slots;
}

dosten::Done save_to_slot(const std::filesystem::path& folder, int slot,
                          const ReplayRecord& record) {
    // The error_code form reports a failure through Done instead of throwing; a folder that
    // already exists is no error.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return dosten::Failure{folder.string() + ": " + made.message()};
    return write_replay_file(slot_file(folder, slot).string(), record);
}

}  // namespace console::detail
