/*
 * Builds the five managers, routes a source name to the manager for its kind, opens game files for
 * the players, and fans out the sound switch and the background pause. The managers hold a
 * reference to this system and call back into it for sources, devices and Report. Destruction
 * frees the managers explicitly, before the devices and settings go.
 */
#include "media/media_system.hpp"

#include "data/vrfiles.hpp"
#include "media/cdda.hpp"
#include "media/midi_items.hpp"
#include "media/ogg_items.hpp"
#include "media/video_items.hpp"

namespace mivo {

TMediaSystem::TMediaSystem(TVrFileManager& files, const MediaDevices& devices, const MediaSettings& settings)
    : files_(files), dev_(devices), settings_(settings) {
    video_ = std::make_unique<TVideoManager>(*this);
    wmp_ = std::make_unique<TWmpManager>(*this);
    ogg_ = std::make_unique<TOggManager>(*this, settings.direct_sound, settings.delay_ms);
    cdda_ = std::make_unique<TCddaManager>(*this);
    midi_ = std::make_unique<TMidiManager>(*this);
}

// Freed in creation order, movies first and MIDI last, not the reverse member order that default
// destruction would use.
TMediaSystem::~TMediaSystem() {
    video_.reset();
    wmp_.reset();
    ogg_.reset();
    cdda_.reset();
    midi_.reset();
}

TMediaManager* TMediaSystem::ManagerFor(const std::string& source) const {
    const std::string ext = LowerExtension(source);
    if (ext == ".mid" || ext == ".sgt") return midi_.get();
    if (ext == ".wma" || ext == ".asf" || ext == ".wmv") return wmp_.get();
    if (ext == ".ogg" || ext == ".wav") return ogg_.get();
    // Extensions win over the prefix: "CD_01.ogg" goes to the Ogg manager, while "CD_01" with no
    // extension goes to CD audio. The prefix check is case-sensitive.
    if (source.rfind("CD_", 0) == 0) return cdda_.get();
    return nullptr;
}

bool TMediaSystem::SourceExists(const std::string& name) { return files_.Exists(name); }

std::unique_ptr<TStream> OpenMediaSource(TVrFileManager& files, const std::string& name) {
    // Media entries are stored as they are and played through a window; one
    // that was packed anyway is unpacked into memory first.
    const TVrFile* e = files.FindEntry(name);
    // An entry with no in-memory data that is not stored raw must be unpacked, so it is read
    // whole. Every other case, including a name with no entry, goes to OpenRange.
    if (e && !e->data && !e->stored) return std::make_unique<TMemoryStream>(files.ReadAll(name));
    return files.OpenRange(name);
}

std::unique_ptr<TStream> TMediaSystem::OpenSource(const std::string& name) {
    return OpenMediaSource(files_, name);
}

std::string TMediaSystem::ReadSource(const std::string& name) { return files_.ReadAll(name); }

void TMediaSystem::SetSoundOn(bool on) {
    // The movie manager is left out, since movies have no sound switch.
    for (TMediaManager* m : {static_cast<TMediaManager*>(wmp_.get()), static_cast<TMediaManager*>(ogg_.get()),
                             static_cast<TMediaManager*>(cdda_.get()), static_cast<TMediaManager*>(midi_.get())})
        if (m) m->SetSoundOn(on);
}

void TMediaSystem::Deactivate() {
    if (video_ && video_->Count()) video_->PauseAll();
    if (wmp_ && wmp_->Count()) wmp_->PauseAll();
    if (ogg_ && ogg_->Count()) ogg_->PauseAll();
    if (cdda_ && cdda_->Count()) {
        cdda_->PauseAll();
        // On leaving, the mixer is restored only when CD items exist. On return, it is read
        // whenever the CD manager exists, even with no items.
        cdda_->RestoreMixer();
    }
    if (midi_ && midi_->Count()) midi_->PauseAll();
}

void TMediaSystem::Activate() {
    if (video_ && video_->Count()) video_->ResumeAll();
    if (wmp_ && wmp_->Count()) wmp_->ResumeAll();
    if (ogg_ && ogg_->Count()) ogg_->ResumeAll();
    if (cdda_) {
        cdda_->ReadMixer();
        if (cdda_->Count()) cdda_->ResumeAll();
    }
    if (midi_ && midi_->Count()) midi_->ResumeAll();
}

void TMediaSystem::Report(const std::string& name, const std::string& problem, const char* what) {
    // Without a trace sink, reports are dropped.
    if (!trace) return;
    // The problem usually starts with the name already.
    if (problem.rfind(name, 0) == 0)
        trace(std::string(what) + ": " + problem);
    else
        trace(std::string(what) + ": " + name + ": " + problem);
}

}  // namespace mivo
