// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pellarino {

enum class TMusicState { NotOpen, Stopped, Playing };

// The title music element: one piece, opened once, started and stopped by the main window and
// by the media player control's buttons. Positions and lengths are in seconds.
class ITitleMusic {
public:
    virtual ~ITitleMusic() = default;
    // Starts from the current position; rewinds first when the piece stands at its end. A
    // piece that is already playing plays on. Refusals are not reported.
    virtual void Start() = 0;
    // Stops and keeps the position. Refusals are not reported.
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void Seek(double seconds) = 0;
    virtual double Position() const = 0;
    virtual double Length() const = 0;
    virtual TMusicState State() const = 0;
    // Called on the UI thread when the piece has played to its end.
    virtual void SetFinishedHandler(std::function<void()> handler) = 0;
    // Moves a piece opened on the silent stand-in (see OpenTitleMusicAhead) to the sound device,
    // keeping its position and whether it plays. Slow; called once the window is on the screen.
    virtual void UseSoundDevice() {}
};

// Opens a piece through SDL2_mixer, falling back to SDL's silent "dummy" driver where no sound
// device exists. Fails with the decoder's own text when the piece cannot be opened.
std::unique_ptr<ITitleMusic> OpenTitleMusic(const std::string& path);

// The same, begun now on a thread of its own and on SDL's silent stand-in device: loading SDL
// and opening the sound device (trying the sound servers and ALSA in turn) take longer than
// making the window, yet only the piece can fail the start. The function returned waits for the
// piece and gives the element (on the calling thread), or throws the failure; it may be called
// once. The element plays silently until UseSoundDevice is called.
std::function<std::unique_ptr<ITitleMusic>()> OpenTitleMusicAhead(const std::string& path);

} // namespace pellarino
