/*
 * Plays numbered audio files from a folder as the tracks of a CD. Every item shares one manager,
 * which holds the single player channel and a pointer to the item now in charge of it. Only that
 * current item starts, stops, seeks or sets the volume of the player; any other item only keeps
 * its position and settings until it takes over. The folder that acts as the drive is looked for
 * lazily, by Load or GetLength, and scanned at most once.
 */
#include "media/cdda.hpp"

#include <algorithm>
#include <filesystem>

#include "core/error.hpp"
#include "data/bigstreams.hpp"
#include "media/media_system.hpp"

namespace mivo {

namespace fs = std::filesystem;

namespace {

// "trackNN.ogg" (any case): the track number, or -1.
int32_t TrackNumberOf(const std::string& file) {
    // The name is lowercased first, so "Track07.FLAC" is read as 7.
    std::string lower = file;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("track", 0) != 0) return -1;
    const size_t dot = lower.find('.');
    // The first dot must leave one to three digits after "track": dot 5 means no digits, and a dot
    // past 8 means four or more. The extension is everything from that dot, so "track1.x.ogg"
    // fails.
    if (dot == std::string::npos || dot == 5 || dot > 8) return -1;
    const std::string ext = lower.substr(dot);
    if (ext != ".ogg" && ext != ".flac" && ext != ".wav") return -1;
    int32_t n = 0;
    for (size_t i = 5; i < dot; ++i) {
        if (lower[i] < '0' || lower[i] > '9') return -1;
        n = n * 10 + (lower[i] - '0');
    }
    return n;
}

std::vector<std::pair<int32_t, std::string>> TracksIn(const std::string& folder) {
    std::vector<std::pair<int32_t, std::string>> out;
    std::error_code ec;
    // With an error code, a missing or unreadable folder gives no entries instead of throwing.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const int32_t n = TrackNumberOf(e.path().filename().string());
        // Track 0 is dropped here.
        if (n > 0) out.emplace_back(n, e.path().string());
    }
    // Entries are sorted by number, then by path, so back() holds the highest number and the
    // copies of one track sit together.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// ---- the item ---------------------------------------------------------------------------------

TCddaItem::TCddaItem(TCddaManager& manager, const std::string& name) : manager_(manager), name_(name) {
    // The first three characters ("CD_") are skipped. One to six digits keep stoi within int, so
    // "CD_12" is track 12, while "CD_", "CD_x" or a longer number leave -1.
    const std::string rest = name.size() > 3 ? name.substr(3) : std::string();
    if (!rest.empty() && rest.size() <= 6 && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        track_ = std::stoi(rest);
}

TCddaItem::~TCddaItem() {
    // The disc stops with the item that plays it.
    if (Current()) {
        // Clearing current_ keeps the manager from pointing at a destroyed item.
        manager_.StopPlayer();
        manager_.current_ = nullptr;
    }
}

bool TCddaItem::Current() const { return manager_.current_ == this; }

void TCddaItem::Load() {
    if (track_ < 0) return;
    if (manager_.PlayerPlaying()) manager_.StopPlayer();
    // The item becomes current before the drive is looked for, and it stays current when there are
    // no folders to search.
    manager_.current_ = this;
    if (!manager_.DriveOpen()) {
        if (manager_.folders_.empty()) return;
        manager_.SearchDrive();
        if (!manager_.DriveOpen()) return;
    }
    // A track past the highest number found gives up being current, so Play then does nothing.
    if (manager_.track_count_ < track_) {
        manager_.current_ = nullptr;
        return;
    }
    manager_.SetPlayerRepeat(repeat_);
    length_ = manager_.TrackSeconds(track_) * 1000;
}

void TCddaItem::Play() {
    // When PlayWhileOff returns true, only the pause flag is cleared here and the player is left
    // alone.
    if (manager_.PlayWhileOff(*this)) {
        paused_ = false;
        return;
    }
    if (!Current()) Load();
    if (!manager_.DriveOpen() || !Current()) return;
    // Play resumes from the stored second, or from 0 if none was stored.
    manager_.PlayTrack(track_, stored_ > 0 ? stored_ : 0);
    // This pushes the item's volume to the new channel, because the line is only set while the
    // item is current.
    SetVolume(volume_);
    paused_ = false;
}

void TCddaItem::Pause() {
    if (Current() && manager_.PlayerPlaying()) {
        // The position is kept one second back: paused at 42 s, play resumes at 41; at 0 s it
        // stays 0.
        stored_ = std::max(0, manager_.PlayerSeconds() - 1);
        manager_.StopPlayer();
    }
    paused_ = true;
}

bool TCddaItem::IsPlaying() { return Current() && manager_.PlayerPlaying(); }

// A paused item has stopped the player too, but has not ended.
bool TCddaItem::IsEnd() { return Current() && !paused_ && manager_.PlayerStopped(); }

int32_t TCddaItem::GetPosition() { return Current() && manager_.DriveOpen() ? manager_.PlayerSeconds() * 1000 : 0; }

void TCddaItem::SetPosition(int32_t ms) {
    // The time is truncated to whole seconds, so 2999 ms gives 2; a negative time becomes 0.
    const int32_t s = ms / 1000;
    // A current, unpaused item restarts its track at once; otherwise the second waits in stored_
    // for the next Play.
    if (Current() && manager_.DriveOpen() && !paused_)
        manager_.PlayTrack(track_, std::max(s, 0));
    else
        stored_ = std::max(0, s);
}

int32_t TCddaItem::GetLength() {
    // The length is worked out once; a result of 0 is tried again on the next call.
    if (length_ == 0 && track_ >= 0) {
        if (!manager_.DriveOpen() && !manager_.folders_.empty()) manager_.SearchDrive();
        if (manager_.DriveOpen() && track_ <= manager_.track_count_) length_ = manager_.TrackSeconds(track_) * 1000;
    }
    return length_;
}

void TCddaItem::SetRepeat(bool on) {
    repeat_ = on;
    if (Current() && manager_.DriveOpen()) manager_.SetPlayerRepeat(on);
}

void TCddaItem::SetVolume(int32_t v) {
    volume_ = v;
    if (!Current() || !manager_.DriveOpen()) return;
    // The clamped range -5000 … 0 maps linearly onto 0 … remembered_: v = -2500 with remembered_
    // 65535 gives 65535 × 2500 / 5000 = 32767.
    manager_.line_volume_ = manager_.remembered_ * (std::clamp(v, -5000, 0) + 5000) / 5000;
    manager_.ApplyLine();
}

// ---- the manager ------------------------------------------------------------------------------

TCddaManager::TCddaManager(TMediaSystem& system) : TMediaManager(system), folders_(system.Settings().cd_folders) {}

TCddaManager::~TCddaManager() {
    Clear();
    // RestoreMixer runs while player_ still exists, so the remembered line gain reaches the
    // channel before it is dropped.
    RestoreMixer();
    player_.reset();
}

TDMediaItem* TCddaManager::Add(const std::string& name) { return Append(std::make_unique<TCddaItem>(*this, name)); }

void TCddaManager::SearchDrive() {
    // Only the first search scans the folders; after a search in vain (-2) they are not scanned
    // again.
    if (drive_state_ == -1) {
        drive_state_ = -2;
        for (size_t i = 0; i < folders_.size(); ++i) {
            const auto tracks = TracksIn(folders_[i]);
            if (tracks.empty()) continue;
            drive_state_ = static_cast<int32_t>(i);
            break;
        }
    }
    if (drive_state_ >= 0) {
        drive_ = drive_state_;
        const auto tracks = TracksIn(folders_[static_cast<size_t>(drive_)]);
        // The count is the highest track number, not the number of files: track01 and track05 give
        // 5.
        track_count_ = tracks.empty() ? 0 : tracks.back().first;
    }
}

std::string TCddaManager::TrackFile(int32_t track) const {
    if (drive_ < 0) return {};
    // Ogg before FLAC before WAVE when a track is there more than once.
    std::string best;
    int rank = 99;
    for (const auto& [n, file] : TracksIn(folders_[static_cast<size_t>(drive_)])) {
        if (n != track) continue;
        const std::string ext = LowerExtension(file);
        // Ogg ranks 0, FLAC 1 and anything else 2; the strict < keeps the first file in path order
        // among equal ranks.
        const int r = ext == ".ogg" ? 0 : ext == ".flac" ? 1 : 2;
        if (r < rank) rank = r, best = file;
    }
    return best;
}

int32_t TCddaManager::TrackSeconds(int32_t track) {
    const std::string file = TrackFile(track);
    if (file.empty()) return 0;
    try {
        return sys_.Backend().OpenTrack(std::make_unique<TFileRangeStream>(file, 0, 0), file)->LengthMs() / 1000;
    } catch (const std::exception& e) {
        // A file that fails to open is reported and counts as 0 seconds.
        sys_.Report(file, e.what());
        return 0;
    }
}

void TCddaManager::PlayTrack(int32_t track, int32_t second) {
    // The old channel is dropped first, so a track with no file leaves no player at all.
    player_.reset();
    const std::string file = TrackFile(track);
    if (file.empty()) return;
    std::unique_ptr<IPcmDecoder> dec;
    try {
        dec = sys_.Backend().OpenTrack(std::make_unique<TFileRangeStream>(file, 0, 0), file);
    } catch (const std::exception& e) {
        sys_.Report(file, e.what());
    }
    player_ = std::make_unique<TMixerChannel>(sys_.Mixer(), std::move(dec));
    // Repeat, start second and line gain are all set before Play.
    player_->SetRepeat(player_repeat_);
    player_->SetPosition(second * 1000);
    ApplyLine();
    player_->Play();
}

void TCddaManager::StopPlayer() {
    // The channel is paused, not destroyed, so its position can still be read afterwards.
    if (player_) player_->Pause();
}

bool TCddaManager::PlayerPlaying() { return player_ && player_->IsPlaying(); }

bool TCddaManager::PlayerStopped() { return !PlayerPlaying(); }

// After its end a track stands at its start again.
int32_t TCddaManager::PlayerSeconds() { return player_ && !player_->IsEnd() ? player_->GetPosition() / 1000 : 0; }

void TCddaManager::SetPlayerRepeat(bool on) {
    player_repeat_ = on;
    if (player_) player_->SetRepeat(on);
}

void TCddaManager::ApplyLine() {
    // The line volume becomes a rounded gain scaled so that kLineFull (65535) gives 65536.
    if (player_) player_->SetLineGain(static_cast<int32_t>((int64_t(line_volume_) * 65536 + kLineFull / 2) / kLineFull));
}

void TCddaManager::RestoreMixer() {
    line_volume_ = remembered_;
    ApplyLine();
}

// The present line volume becomes the value RestoreMixer returns to.
void TCddaManager::ReadMixer() { remembered_ = line_volume_; }

}  // namespace mivo
