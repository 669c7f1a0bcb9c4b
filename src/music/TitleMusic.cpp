// SPDX-License-Identifier: GPL-2.0-or-later
#include "TitleMusic.h"

#include "Errors.h"
#include "FileLookup.h"
#include "FileSystem.h"
#include "LoadedLibrary.h"
#include "Wake.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <future>


namespace pellarino {

namespace {

// SDL2 and SDL2_mixer, with the sound servers, display libraries and music decoders they bring
// (some 45 libraries), are loaded by the thread that opens the piece, while the window is made,
// not before the program's main function, where loading them held the window up by about 15 ms.
struct TSdlMixer {
#define PELLARINO_SDL_FUNCTIONS(X)                                                                                         \
    X(SDL_GetError) X(SDL_SetHint) X(SDL_SetHintWithPriority) X(SDL_ResetHint) X(SDL_InitSubSystem)                      \
    X(SDL_QuitSubSystem) X(SDL_TLSCleanup) X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_LoadMUS) X(Mix_FreeMusic)            \
    X(Mix_MusicDuration) X(Mix_PlayMusic) X(Mix_SetMusicPosition) X(Mix_ResumeMusic) X(Mix_PauseMusic) X(Mix_HaltMusic)  \
    X(Mix_HookMusicFinished) X(Mix_GetMusicPosition) X(Mix_PlayingMusic) X(Mix_PausedMusic)
#define PELLARINO_SDL_POINTER(name) decltype(&::name) name = nullptr;
    PELLARINO_SDL_FUNCTIONS(PELLARINO_SDL_POINTER)
#undef PELLARINO_SDL_POINTER
    bool Loaded = false;

    TSdlMixer()
    {
        TLoadedLibrary library(kMixerLibrary);
#define PELLARINO_SDL_TAKE(name) library.Take(name, #name);
        PELLARINO_SDL_FUNCTIONS(PELLARINO_SDL_TAKE)
#undef PELLARINO_SDL_TAKE
        Loaded = library.Complete();
    }
};

// Every call below goes through here. Only an opened piece makes an element, and a piece opens
// only after the library has loaded.
const TSdlMixer& Sdl()
{
    static const TSdlMixer library;
    return library;
}

class TSdlTitleMusic;
// SDL_mixer's end-of-piece hook is a plain C function without a user pointer, called on SDL's
// audio thread: it finds the playing element here.
std::atomic<TSdlTitleMusic*> gPlaying{nullptr};

std::string MixerError()
{
    const char* text = Sdl().SDL_GetError();
    return text && *text ? std::string(text) : std::string("Unbekannter Fehlercode");
}

// The mixer on the audio device SDL chose; the format of every opening.
bool OpenMixer()
{
    return Sdl().Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
}

// Undoes OpenMixer and the audio subsystem's start.
void CloseMixer()
{
    Sdl().Mix_CloseAudio();
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The audio subsystem and the mixer on it; nothing stays open when it fails.
bool OpenAudio()
{
    // SDL would otherwise take SIGINT and SIGTERM for itself, and the program would ignore them.
    Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (OpenMixer())
        return true;
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// SDL's silent device, which opens at once.
bool OpenStandIn()
{
    Sdl().SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool open = OpenAudio();
    Sdl().SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return open;
}

bool OpenDevice()
{
    if (OpenAudio())
        return true;
    // No sound device: the piece still opens and runs its course, silently.
    Sdl().SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    return OpenAudio();
}

class TSdlTitleMusic final : public ITitleMusic {
public:
    TSdlTitleMusic(Mix_Music* music, std::string path, bool onStandIn)
        : FMusic(music), FLength(Sdl().Mix_MusicDuration(music)), FPath(std::move(path)), FOnStandIn(onStandIn) {}

    ~TSdlTitleMusic() override { Close(); }

    void Start() override
    {
        if (!FMusic || State() == TMusicState::Playing)
            return;
        if (FAtEnd || !FStarted) {
            FAtEnd = false;
            gPlaying = this;
            if (Sdl().Mix_PlayMusic(FMusic, 0) != 0)
                return;
            FStarted = true;
            if (FStartAt > 0)
                Sdl().Mix_SetMusicPosition(FStartAt);
            FStartAt = 0;
            return;
        }
        Sdl().Mix_ResumeMusic();
    }

    void Stop() override
    {
        if (State() == TMusicState::Playing)
            Sdl().Mix_PauseMusic();
    }

    void Close() override
    {
        if (!FMusic)
            return;
        gPlaying = nullptr;
        // Takes SDL's audio lock, under which the audio thread runs the hook: once this returns,
        // no hook runs or will run, so nothing touches this element from there any more.
        Sdl().Mix_HookMusicFinished(nullptr);
        Sdl().Mix_HaltMusic();
        Sdl().Mix_FreeMusic(FMusic);
        FMusic = nullptr;
        CloseMixer();
    }

    void Seek(double seconds) override
    {
        if (!FMusic)
            return;
        seconds = std::clamp(seconds, 0.0, Length());
        if (Length() > 0 && seconds >= Length()) {
            // Moving to the end is the end of the piece, told once, now. SDL_mixer calls its
            // hook inside Mix_HaltMusic when the piece was playing, so the hook is taken off
            // around it (under SDL's audio lock, see Close).
            Sdl().Mix_HookMusicFinished(nullptr);
            Sdl().Mix_HaltMusic();
            HookUp();
            FAtEnd = true;
            Notify();
            return;
        }
        if (!FStarted || FAtEnd) {
            FStartAt = seconds;
            FAtEnd = false;
            FStarted = false;
            return;
        }
        Sdl().Mix_SetMusicPosition(seconds);
    }

    double Position() const override
    {
        if (!FMusic)
            return 0;
        if (FAtEnd)
            return FLength;
        if (!FStarted)
            return FStartAt;
        const double pos = Sdl().Mix_GetMusicPosition(FMusic);
        return pos < 0 ? 0 : pos;
    }

    double Length() const override { return FLength < 0 ? 0 : FLength; }

    TMusicState State() const override
    {
        if (!FMusic)
            return TMusicState::NotOpen;
        if (FStarted && !FAtEnd && Sdl().Mix_PlayingMusic() && !Sdl().Mix_PausedMusic())
            return TMusicState::Playing;
        return TMusicState::Stopped;
    }

    void SetFinishedHandler(std::function<void()> handler) override { FFinished = std::move(handler); }

    void UseSoundDevice() override
    {
        if (!FMusic || !FOnStandIn)
            return;
        FOnStandIn = false;
        const bool playing = State() == TMusicState::Playing;
        const bool started = FStarted && !FAtEnd;
        const double position = Position();
        Close();
        Mix_Music* music = nullptr;
        if (OpenDevice() && !(music = Sdl().Mix_LoadMUS(FPath.c_str()))) {
            // The file went away in between: the piece is closed, as if it had never opened.
            CloseMixer();
        }
        if (!music)
            return;
        FMusic = music;
        HookUp();
        FStarted = false;
        FStartAt = FAtEnd ? 0 : position;
        if (started) {
            Start();
            if (!playing)
                Stop();
        }
    }

    // On SDL's audio thread: only a flag and the wake-up reach the UI thread.
    static void OnFinished()
    {
        if (TSdlTitleMusic* self = gPlaying.load()) {
            self->FAtEnd = true;
            self->FEnded.Wake();
        }
    }

    void Notify()
    {
        if (FFinished)
            FFinished();
    }

    void HookUp() { Sdl().Mix_HookMusicFinished(&TSdlTitleMusic::OnFinished); }

private:
    Mix_Music* FMusic;
    double FLength;
    std::string FPath;
    bool FOnStandIn;
    // Made on the UI thread with the element, and gone with it: the end of the piece, told on
    // SDL's audio thread, reaches the UI thread through it.
    TWake FEnded{[this] { Notify(); }};
    std::atomic<bool> FAtEnd{false};
    bool FStarted = false;
    double FStartAt = 0;
    std::function<void()> FFinished;
};

} // namespace

namespace {

// The device and the piece, by its path as found. Touches no Qt object, so it may run on any
// thread.
Mix_Music* OpenPiece(const std::string& path, bool onStandIn)
{
    // SDL opens the file blocking: a FIFO of that name would hold the start up for good. Looking
    // at it opens nothing; a missing file is left to SDL and its own message.
    if (const TEntryType type = EntryTypeOf(path); type != TEntryType::Missing && type != TEntryType::Regular)
        throw EError("EMCIDeviceError", "Couldn't open '" + path + "'");
    if (!Sdl().Loaded)
        throw EError("EMCIDeviceError", "Die Titelmusik kann nicht gespielt werden: die Bibliothek SDL2_mixer fehlt");
    if (!(onStandIn ? OpenStandIn() : OpenDevice()))
        throw EError("EMCIDeviceError", MixerError());
    Mix_Music* music = Sdl().Mix_LoadMUS(path.c_str());
    if (!music) {
        const std::string error = MixerError();
        CloseMixer();
        throw EError("EMCIDeviceError", error);
    }
    if (Sdl().Mix_MusicDuration(music) <= 0) {
        Sdl().Mix_FreeMusic(music);
        CloseMixer();
        throw EError("EMCIDeviceError", "Das Musikstück " + path + " enthält keine abspielbare Musik");
    }
    return music;
}

// The element, made on the thread that uses it (its notices arrive there).
std::unique_ptr<ITitleMusic> MakeElement(Mix_Music* music, const std::string& path, bool onStandIn)
{
    auto element = std::make_unique<TSdlTitleMusic>(music, path, onStandIn);
    element->HookUp();
    return element;
}

} // namespace

std::unique_ptr<ITitleMusic> OpenTitleMusic(const std::string& givenPath)
{
    const std::string path = FindFile(givenPath);
    return MakeElement(OpenPiece(path, false), path, false);
}

std::function<std::unique_ptr<ITitleMusic>()> OpenTitleMusicAhead(const std::string& givenPath)
{
    // Shared by the copies of the function; a piece opened but never asked for is closed with it.
    struct TOpening {
        std::string Path;
        std::future<Mix_Music*> Piece;
        ~TOpening()
        {
            if (!Piece.valid())
                return;
            try {
                Sdl().Mix_FreeMusic(Piece.get());
                CloseMixer();
            } catch (const std::exception&) {
                // It failed: nothing is open.
            }
        }
    };
    auto opening = std::make_shared<TOpening>();
    // The opening lives until the thread is done: its destructor waits for it.
    opening->Piece = std::async(std::launch::async, [raw = opening.get(), givenPath] {
        // SDL keeps its error text per thread and frees it only for threads of its own; the
        // text is copied into the failure before this runs.
        struct TThreadEnd {
            ~TThreadEnd()
            {
                if (Sdl().Loaded)
                    Sdl().SDL_TLSCleanup();
            }
        } threadEnd;
        raw->Path = FindFile(givenPath);
        return OpenPiece(raw->Path, true);
    });
    return [opening]() -> std::unique_ptr<ITitleMusic> {
        if (!opening->Piece.valid())
            throw EError("EMCIDeviceError", "Das Musikstück ist schon geöffnet");
        return MakeElement(opening->Piece.get(), opening->Path, true);
    };
}

} // namespace pellarino
