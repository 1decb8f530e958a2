#pragma once

#include <QString>

#include <functional>
#include <string>

namespace qrw {

// The operations the start-up and shutdown sequences call, so the window
// manager reaches the capture engine and the logger only through them. Each
// asynchronous one calls its `done` on the UI thread.
struct LifecycleServices {
    using Done = std::function<void()>;
    using Failed = std::function<void(const std::string& error)>;

    // Registers the texture slots; `failed` with the error text instead of `done`.
    std::function<void(Done done, Failed failed)> registerTextures;
    std::function<bool()> isRendererInitialized;
    // Starts the NDI runtime without holding the UI thread: `waiting` names
    // the call the start waits for ("creating the receiver"), then `done`,
    // or `failed` with the error text. Left empty, the start-up has no NDI step.
    using Waiting = std::function<void(const std::string& what)>;
    std::function<void(Waiting waiting, Done done, Failed failed)> startNdi;
    // Reads "config.json" and applies it, or creates it from the defaults.
    // Raises the settings file's errors.
    std::function<void()> readSettings;
    // The settings file, for the text that tells the user where it is.
    std::function<QString()> settingsPath;
    std::function<void(Done done)> disposeNdi;
    std::function<void(Done done)> unregisterTextures;
    // Waits for the background jobs that use the renderer (still renders,
    // thumbnails, export conversions) without holding the UI thread, so the
    // step's bound holds; none to wait for when left empty.
    std::function<void(Done done)> waitForBackgroundJobs;
    std::function<void()> disposeRenderer;
    std::function<void(Done done)> shutdownLogger;
    // Writes the log to its file and ends the process at once, without the
    // remaining steps; endProcessNow when left empty.
    std::function<void()> endProcess;
};

} // namespace qrw
