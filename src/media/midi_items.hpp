#pragma once
// The MIDI family: items played by the one sequencer, which holds the
// current item's song; the list of output ports ("MIDIマッパー" first, the
// default output, then every device) and the chosen one.
#include <memory>
#include <string>
#include <vector>

#include "media/media_manager.hpp"
#include "media/midiplayv.hpp"

namespace mivo {

class TMidiManager;

class TMidiItem : public TDeviceItem {
public:
    TMidiItem(TMidiManager& manager, const std::string& name);
    ~TMidiItem() override;

    bool GetRepeat() override;
    void SetRepeat(bool on) override;
    void SetVolume(int32_t v) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    void Play() override;
    void Pause() override;
    bool IsMidi() const override { return true; }

    // The sequencer's controller-7 percentage for an item volume:
    // volume div 100 + 100.
    static int32_t MasterOf(int32_t volume) { return volume / 100 + 100; }

private:
    bool Current() const;
    void Load();
    std::string Bytes();

    TMidiManager& manager_;
    std::string name_;
};

class TMidiManager : public TMediaManager {
public:
    explicit TMidiManager(TMediaSystem& system);
    ~TMidiManager() override;
    TDMediaItem* Add(const std::string& name) override;

    int32_t GetPortCount() const { return static_cast<int32_t>(ports_.size()); }
    // Outside the list: the mapper's name.
    std::string GetPortName(int32_t i) const;
    std::string GetCurrentPortName() const { return GetPortName(selected_); }
    void SetPortName(const std::string& name);
    void SetPort(int32_t i);
    int32_t SelectedPort() const { return selected_; }
    // The sequencer; null while the player is closing.
    TMidiPlayV* GetPlayer();

private:
    friend class TMidiItem;
    std::vector<std::string> ports_;
    int32_t selected_ = 0;
    TMidiItem* current_ = nullptr;
    std::unique_ptr<TMidiPlayV> player_;
};

}  // namespace mivo
