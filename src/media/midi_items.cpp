/*
 * Drives one shared sequencer for every MIDI item. Only the manager's current_ item has its song
 * loaded in the player, and an item becomes current through Load when it plays. Other items keep
 * their position, pause state and volume in their own fields until then. Each access goes through
 * GetPlayer, which returns null while the player is closing, so every method also works with no
 * sequencer.
 */
#include "media/midi_items.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "media/media_system.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {
// Files beyond this are not songs: they are not read into memory.
constexpr int64_t kMaxMidiBytes = 16 << 20;
}  // namespace

// ---- the item ---------------------------------------------------------------------------------

TMidiItem::TMidiItem(TMidiManager& manager, const std::string& name) : manager_(manager), name_(name) {}

TMidiItem::~TMidiItem() {
    // Only the current item owns the device. Destroying it stops and closes the device and clears
    // current_, so the manager keeps no pointer to a freed item.
    if (!Current()) return;
    if (TMidiPlayV* p = manager_.GetPlayer()) {
        p->Stop();
        p->CloseDevice();
    }
    manager_.current_ = nullptr;
}

bool TMidiItem::Current() const { return manager_.current_ == this; }

std::string TMidiItem::Bytes() {
    TMediaSystem& sys = manager_.System();
    try {
        std::unique_ptr<TStream> s = sys.OpenSource(name_);
        // The size is checked on the opened stream before ReadSource reads the whole file into
        // memory.
        if (s->Size() > kMaxMidiBytes) {
            sys.Report(name_, "larger than a song can be (" + std::to_string(s->Size()) + " bytes)");
            return {};
        }
        return sys.ReadSource(name_);
    } catch (const Error& e) {
        sys.Report(name_, e.what());
        return {};
    }
}

void TMidiItem::Load() {
    TMidiPlayV* p = manager_.GetPlayer();
    if (!p) return;
    const std::string bytes = Bytes();
    // The player stops before current_ changes, so the old song does not keep sounding under the
    // new item.
    p->Stop();
    manager_.current_ = this;
    // An empty or unreadable file loads as an empty song, so that the
    // song before it is not played in its place.
    p->Load(bytes);
    if (!p->Damage().empty()) manager_.System().Report(name_, "damaged MIDI data: " + p->Damage());
    length_ = p->GetLength();
}

void TMidiItem::Play() {
    // With sound off, the item only becomes held and unpaused; it starts when the manager's sound
    // comes back on.
    if (manager_.PlayWhileOff(*this)) {
        paused_ = false;
        return;
    }
    TMidiPlayV* p = manager_.GetPlayer();
    if (!p) return;
    if (!Current()) Load();
    // selected_ counts the mapper as port 0 ahead of the devices, so subtracting one gives -1 for
    // the mapper and the device index for the rest.
    if (!p->IsOpen()) p->OpenDevice(manager_.selected_ - 1);
    p->SendReset();
    // If closing begins during the reset, the item stays loaded but does not start.
    if (manager_.System().terminating && manager_.System().terminating()) return;
    manager_.current_ = this;
    p->PlayFrom(stored_);
    SetVolume(volume_);
    paused_ = false;
}

void TMidiItem::Pause() {
    if (Current())
        if (TMidiPlayV* p = manager_.GetPlayer()) {
            // Pausing the current item records the live position so that Play resumes there; a
            // non-current item keeps its stored_ as it was.
            stored_ = p->GetPosition();
            p->Stop();
        }
    paused_ = true;
}

bool TMidiItem::IsPlaying() {
    TMidiPlayV* p = manager_.GetPlayer();
    return Current() && p && p->IsPlaying();
}

bool TMidiItem::IsEnd() {
    TMidiPlayV* p = manager_.GetPlayer();
    return Current() && p && p->IsAtEnd();
}

int32_t TMidiItem::GetPosition() {
    TMidiPlayV* p = manager_.GetPlayer();
    return Current() && p ? p->GetPosition() : 0;
}

void TMidiItem::SetPosition(int32_t ms) {
    TMidiPlayV* p = manager_.GetPlayer();
    // While paused or not current, only stored_ changes and the next Play starts there; negative
    // positions become 0.
    if (Current() && p && !paused_)
        p->PlayFrom(std::max(0, ms));
    else
        stored_ = std::max(0, ms);
}

bool TMidiItem::GetRepeat() {
    TMidiPlayV* p = manager_.GetPlayer();
    return Current() && p && p->GetLoop();
}

void TMidiItem::SetRepeat(bool on) {
    TMidiPlayV* p = manager_.GetPlayer();
    if (Current() && p) p->SetLoop(on);
}

void TMidiItem::SetVolume(int32_t v) {
    volume_ = v;
    TMidiPlayV* p = manager_.GetPlayer();
    // Example through MasterOf: volume -2550 gives 75, 0 gives 100 and -10000 gives 0.
    if (Current() && p) p->SetMaster(7, MasterOf(v));
}

int32_t TMidiItem::GetLength() {
    // Before the item is loaded, the length comes from parsing the file into a separate song. A
    // result of 0 is not cached, so the next call parses again.
    if (length_ == 0) {
        TMidiV song;
        song.Parse(Bytes());
        length_ = song.Length();
    }
    return length_;
}

// ---- the manager ------------------------------------------------------------------------------

TMidiManager::TMidiManager(TMediaSystem& system) : TMediaManager(system) {
    ports_.push_back(Utf8ToSjis("MIDIマッパー"));
    if (IMidiPorts* midi = system.MidiPorts())
        for (std::string& name : midi->DeviceNames()) ports_.push_back(std::move(name));
    player_ = std::make_unique<TMidiPlayV>(system.MidiPorts(), system.Clock(), system.Driver());
}

TMidiManager::~TMidiManager() {
    Clear();
    player_.reset();
}

TDMediaItem* TMidiManager::Add(const std::string& name) { return Append(std::make_unique<TMidiItem>(*this, name)); }

std::string TMidiManager::GetPortName(int32_t i) const {
    // An index outside the list falls back to the first entry, the mapper.
    return i >= 0 && i < GetPortCount() ? ports_[static_cast<size_t>(i)] : ports_.front();
}

void TMidiManager::SetPortName(const std::string& name) {
    auto it = std::find(ports_.begin(), ports_.end(), name);
    // An unknown name selects port 0.
    SetPort(it == ports_.end() ? 0 : static_cast<int32_t>(it - ports_.begin()));
}

TMidiPlayV* TMidiManager::GetPlayer() {
    if (sys_.terminating && sys_.terminating()) return nullptr;
    return player_.get();
}

void TMidiManager::SetPort(int32_t i) {
    // The port is clamped into the list. A playing song moves to the new port at the position it
    // had reached; when nothing plays, only selected_ changes.
    selected_ = std::min(GetPortCount() - 1, std::max(0, i));
    TMidiPlayV* p = player_.get();
    if (!p || !p->IsPlaying()) return;
    const int32_t at = p->GetPosition();
    p->Stop();
    p->CloseDevice();
    p->OpenDevice(selected_ - 1);
    p->PlayFrom(at);
}

}  // namespace mivo
