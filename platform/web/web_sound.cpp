#include "platform/web/web_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// No track is coming until the page says one is.
WebTrack trackState = WebTrack::In;
uint32_t trackBytes = 0;         // the bytes of its samples
std::span<const uint8_t> track;  // its samples, once in

// After ten minutes of play without the track, the notes are given up: the
// game in play goes on with its effects alone (the next one has the track if
// it comes).
constexpr int kMostMixesNoted = 25000;

// One thing the game told the mixer. Create: `a` indexes the formats, `b` is
// the byte count. Duplicate: `a` is the original's id. Fill: `b` bytes at
// `a`, taken in turn from the noted bytes, or for the track's samples from
// the track itself. Mix: `a` frames. Level: `a` the level, `b` muted.
struct Note {
    enum Kind : uint8_t {
        Create,
        Duplicate,
        Lose,
        Fill,
        Play,
        Stop,
        Position,
        Restore,
        Pan,
        Volume,
        Release,
        Level,
        Pause,
        Mix,
    } kind;
    uint32_t id = 0;
    int64_t a = 0, b = 0;
};

class WebBuffer;

// What a device and its buffers share, so that a buffer released after its
// device is gone is still safe.
struct Shared {
    int rate = 44100;
    std::unique_ptr<SoundDevice> mixer;
    bool deviceAlive = true;
    std::vector<WebBuffer*> buffers;  // by id; null once released
    // Kept while the track is coming.
    bool noting = false;
    std::vector<Note> notes;
    std::vector<WaveFormat> formats;
    std::vector<uint8_t> bytes;
    std::vector<bool> isTrack;  // by id: whether its samples are the track's
    int mixes = 0;

    void Forget() {
        noting = false;
        std::vector<Note>().swap(notes);
        std::vector<WaveFormat>().swap(formats);
        std::vector<uint8_t>().swap(bytes);
    }
    void Add(Note::Kind kind, uint32_t id, int64_t a = 0, int64_t b = 0) {
        if (noting) notes.push_back(Note{kind, id, a, b});
    }
    std::string Join();
};

std::vector<std::weak_ptr<Shared>>& Devices() {
    static std::vector<std::weak_ptr<Shared>> devices;
    return devices;
}

class WebBuffer final : public SoundBuffer {
  public:
    WebBuffer(std::shared_ptr<Shared> shared, SoundBuffer* inner, uint32_t id)
        : shared_(std::move(shared)), inner_(inner), id_(id) {}

    SoundBuffer* inner() const { return inner_; }
    void SetInner(SoundBuffer* inner) { inner_ = inner; }
    uint32_t id() const { return id_; }

    bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* length1, void** region2,
              uint32_t* length2) override {
        void* r1 = nullptr;
        void* r2 = nullptr;
        uint32_t l1 = 0, l2 = 0;
        if (!inner_->Lock(offset, bytes, &r1, &l1, &r2, &l2)) return false;
        lock_ = Locked{true, offset, static_cast<uint8_t*>(r1), l1, static_cast<uint8_t*>(r2), l2};
        if (region1) *region1 = r1;
        if (length1) *length1 = l1;
        if (region2) *region2 = r2;
        if (length2) *length2 = l2;
        return true;
    }

    bool Unlock(void* region1, uint32_t length1, void* region2, uint32_t length2) override {
        // What the regions hold now is what the mixer plays: noted whole.
        if (lock_.held) {
            Filled(lock_.offset, lock_.first, lock_.length1);
            if (lock_.second != nullptr) Filled(0, lock_.second, lock_.length2);
            lock_ = Locked{};
        }
        return inner_->Unlock(region1, length1, region2, length2);
    }

    bool GetStatus(uint32_t* status) override { return inner_->GetStatus(status); }
    bool Play(uint32_t flags) override {
        shared_->Add(Note::Play, id_, flags);
        return inner_->Play(flags);
    }
    bool Stop() override {
        shared_->Add(Note::Stop, id_);
        return inner_->Stop();
    }
    bool SetCurrentPosition(uint32_t bytePosition) override {
        shared_->Add(Note::Position, id_, bytePosition);
        return inner_->SetCurrentPosition(bytePosition);
    }
    uint32_t CurrentPosition() override { return inner_->CurrentPosition(); }
    bool Restore() override {
        shared_->Add(Note::Restore, id_);
        return inner_->Restore();
    }
    bool SetPan(int32_t pan) override {
        shared_->Add(Note::Pan, id_, pan);
        return inner_->SetPan(pan);
    }
    bool SetVolume(int32_t volume) override {
        shared_->Add(Note::Volume, id_, volume);
        return inner_->SetVolume(volume);
    }
    int32_t Pan() override { return inner_->Pan(); }
    int32_t Volume() override { return inner_->Volume(); }
    void Release() override {
        shared_->Add(Note::Release, id_);
        shared_->buffers[id_] = nullptr;
        inner_->Release();
        delete this;
    }

  private:
    void Filled(uint32_t offset, const uint8_t* from, uint32_t length) {
        if (!shared_->noting || length == 0) return;
        shared_->Add(Note::Fill, id_, offset, length);
        // The track's samples are taken from the track once it has come.
        if (!shared_->isTrack[id_])
            shared_->bytes.insert(shared_->bytes.end(), from, from + length);
    }

    struct Locked {
        bool held = false;
        uint32_t offset = 0;
        uint8_t* first = nullptr;
        uint32_t length1 = 0;
        uint8_t* second = nullptr;
        uint32_t length2 = 0;
    };
    std::shared_ptr<Shared> shared_;
    SoundBuffer* inner_;
    const uint32_t id_;
    Locked lock_;
};

class WebSoundDevice final : public SoundDevice {
  public:
    explicit WebSoundDevice(int outputRate) : shared_(std::make_shared<Shared>()) {
        shared_->mixer = CreateHeadlessSoundDevice(outputRate);
        shared_->rate = shared_->mixer->OutputRate();
        shared_->noting = trackState == WebTrack::Coming;
        Devices().push_back(shared_);
    }
    ~WebSoundDevice() override {
        shared_->deviceAlive = false;
        shared_->Forget();
        auto& devices = Devices();
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [&](const std::weak_ptr<Shared>& d) {
                                         return d.expired() || d.lock() == shared_;
                                     }),
                      devices.end());
    }

    SoundBuffer* CreateSoundBuffer(const WaveFormat& format, uint32_t bytes) override {
        SoundBuffer* inner = shared_->mixer->CreateSoundBuffer(format, bytes);
        if (inner == nullptr) return nullptr;
        const uint32_t id = Adopt(inner);
        // A buffer as long as the track's samples is the track's: the game
        // copies its samples in.
        shared_->isTrack[id] = trackState == WebTrack::Coming && bytes == trackBytes;
        if (shared_->noting) {
            shared_->formats.push_back(format);
            shared_->Add(Note::Create, id, static_cast<int64_t>(shared_->formats.size() - 1),
                         bytes);
        }
        return shared_->buffers[id];
    }

    SoundBuffer* DuplicateSoundBuffer(SoundBuffer* original) override {
        auto* from = dynamic_cast<WebBuffer*>(original);
        if (from == nullptr) return nullptr;
        SoundBuffer* inner = shared_->mixer->DuplicateSoundBuffer(from->inner());
        if (inner == nullptr) return nullptr;
        const uint32_t id = Adopt(inner);
        shared_->isTrack[id] = shared_->isTrack[from->id()];  // the same samples
        shared_->Add(Note::Duplicate, id, from->id());
        return shared_->buffers[id];
    }

    void LoseBuffer(SoundBuffer* buffer) override {
        auto* target = dynamic_cast<WebBuffer*>(buffer);
        if (target == nullptr) return;
        shared_->Add(Note::Lose, target->id());
        shared_->mixer->LoseBuffer(target->inner());
    }

    void Mix(int16_t* stereo, int frames) override {
        shared_->mixer->Mix(stereo, frames);
        if (!shared_->noting) return;
        shared_->Add(Note::Mix, 0, frames);
        if (++shared_->mixes > kMostMixesNoted) shared_->Forget();
    }

    int OutputRate() const override { return shared_->rate; }

    void SetPlayerLevel(int level, bool muted) override {
        shared_->Add(Note::Level, 0, level, muted ? 1 : 0);
        shared_->mixer->SetPlayerLevel(level, muted);
    }

    void SetPaused(bool paused) override {
        shared_->Add(Note::Pause, 0, paused ? 1 : 0);
        shared_->mixer->SetPaused(paused);
    }

  private:
    uint32_t Adopt(SoundBuffer* inner) {
        const auto id = static_cast<uint32_t>(shared_->buffers.size());
        shared_->buffers.push_back(new WebBuffer(shared_, inner, id));
        shared_->isTrack.push_back(false);
        return id;
    }

    std::shared_ptr<Shared> shared_;
};

// Tells a new mixer everything the game told this one, over the samples as
// they are now, and puts it in this one's place if it ends where this one
// is: every buffer at the same place, playing or not alike. Else the first
// mixer goes on, and the line says why.
std::string Shared::Join() {
    if (!noting) return "the game had played too long without it";
    std::unique_ptr<SoundDevice> fresh = CreateHeadlessSoundDevice(rate);
    std::vector<SoundBuffer*> made(buffers.size(), nullptr);
    auto release = [&] {
        for (SoundBuffer*& b : made)
            if (b != nullptr) b->Release();
    };
    size_t taken = 0;
    std::vector<int16_t> scratch;
    bool told = true;
    for (const Note& n : notes) {
        SoundBuffer* b = n.id < made.size() ? made[n.id] : nullptr;
        switch (n.kind) {
            case Note::Create:
                made[n.id] = fresh->CreateSoundBuffer(formats[static_cast<size_t>(n.a)],
                                                      static_cast<uint32_t>(n.b));
                told = made[n.id] != nullptr;
                break;
            case Note::Duplicate:
                made[n.id] = fresh->DuplicateSoundBuffer(made[static_cast<size_t>(n.a)]);
                told = made[n.id] != nullptr;
                break;
            case Note::Lose:
                if (b) fresh->LoseBuffer(b);
                break;
            case Note::Fill: {
                const auto offset = static_cast<uint32_t>(n.a);
                const auto length = static_cast<uint32_t>(n.b);
                const uint8_t* from = nullptr;
                if (isTrack[n.id]) {
                    if (static_cast<uint64_t>(offset) + length > track.size()) {
                        told = false;
                        break;
                    }
                    from = track.data() + offset;
                } else {
                    from = bytes.data() + taken;
                    taken += length;
                }
                void* r1 = nullptr;
                void* r2 = nullptr;
                uint32_t l1 = 0, l2 = 0;
                if (b == nullptr || !b->Lock(offset, length, &r1, &l1, &r2, &l2) || l2 != 0) {
                    told = false;
                    break;
                }
                std::memcpy(r1, from, l1);
                b->Unlock(r1, l1, r2, l2);
                break;
            }
            case Note::Play:
                if (b) b->Play(static_cast<uint32_t>(n.a));
                break;
            case Note::Stop:
                if (b) b->Stop();
                break;
            case Note::Position:
                if (b) b->SetCurrentPosition(static_cast<uint32_t>(n.a));
                break;
            case Note::Restore:
                if (b) b->Restore();
                break;
            case Note::Pan:
                if (b) b->SetPan(static_cast<int32_t>(n.a));
                break;
            case Note::Volume:
                if (b) b->SetVolume(static_cast<int32_t>(n.a));
                break;
            case Note::Release:
                if (b) b->Release();
                made[n.id] = nullptr;
                break;
            case Note::Level:
                fresh->SetPlayerLevel(static_cast<int>(n.a), n.b != 0);
                break;
            case Note::Pause:
                fresh->SetPaused(n.a != 0);
                break;
            case Note::Mix:
                scratch.resize(static_cast<size_t>(n.a) * 2);
                fresh->Mix(scratch.data(), static_cast<int>(n.a));
                break;
        }
        if (!told) break;
    }
    // The new mixer must stand where the first one does.
    for (size_t id = 0; told && id < buffers.size(); ++id) {
        if ((buffers[id] != nullptr) != (made[id] != nullptr)) {
            told = false;
            break;
        }
        if (buffers[id] == nullptr) continue;
        SoundBuffer* was = buffers[id]->inner();
        uint32_t s1 = 0, s2 = 0;
        told = was->GetStatus(&s1) && made[id]->GetStatus(&s2) && s1 == s2 &&
               was->CurrentPosition() == made[id]->CurrentPosition() &&
               was->Pan() == made[id]->Pan() && was->Volume() == made[id]->Volume();
    }
    Forget();
    if (!told) {
        release();
        return "its mixer could not be told the game's sounds again";
    }
    for (size_t id = 0; id < buffers.size(); ++id) {
        if (buffers[id] == nullptr) continue;
        SoundBuffer* was = buffers[id]->inner();
        buffers[id]->SetInner(made[id]);
        was->Release();
    }
    mixer = std::move(fresh);
    return "";
}

}  // namespace

std::unique_ptr<SoundDevice> CreateWebSoundDevice(int outputRate) {
    return std::make_unique<WebSoundDevice>(outputRate);
}

WebTrack WebTrackState() {
    return trackState;
}

void ExpectWebTrack(uint32_t sampleBytes) {
    trackState = WebTrack::Coming;
    trackBytes = sampleBytes;
}

std::string WebTrackArrived(std::span<const uint8_t> samples) {
    if (trackState != WebTrack::Coming) return "";
    trackState = WebTrack::In;
    track = samples;
    std::string why;
    for (const std::weak_ptr<Shared>& d : Devices()) {
        const std::shared_ptr<Shared> shared = d.lock();
        if (!shared || !shared->deviceAlive) continue;
        const std::string line = shared->Join();
        if (!line.empty() && why.empty()) why = line;
    }
    return why;
}

void WebTrackMissing() {
    if (trackState != WebTrack::Coming) return;
    trackState = WebTrack::Missing;
    for (const std::weak_ptr<Shared>& d : Devices())
        if (const std::shared_ptr<Shared> shared = d.lock()) shared->Forget();
}

}  // namespace platform
