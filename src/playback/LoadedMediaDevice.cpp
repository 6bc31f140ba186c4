/*
 * loadMediaDevice loads an engine module, looks up its factory symbol and returns the device that
 * factory makes. If the module cannot be loaded or lacks the symbol, it returns an
 * UnusableMediaDevice instead, carrying a message with the module name and the reason. That device
 * drives StatusUpdate from its own timer and reports error 606 through fail on every Open.
 * Otherwise it stays stopped on track 1 with zero position and lengths.
 */
#include "playback/LoadedMediaDevice.h"

#include "playback/EngineModule.h"
#include "platform/Module.h"

#include <QTimer>

#include <dlfcn.h>

namespace kestrune {
namespace {

// The same number the engine gives when it cannot start.
constexpr int kErrorEngine = 606;

class UnusableMediaDevice final : public MediaDevice {
public:
    explicit UnusableMediaDevice(QString why) : why_(std::move(why))
    {
        status_.setInterval(UpdateInterval());
        connect(&status_, &QTimer::timeout, this, &MediaDevice::StatusUpdate);
    }

protected:
    // Open as a medium that cannot be played: StatusUpdate runs, mode 525.
    void engineOpen(bool) override
    {
        // start takes the current UpdateInterval, so the timer runs at the setting in force at
        // Open.
        status_.start(UpdateInterval());
        fail(kErrorEngine, why_);
    }
    void enginePlay(std::optional<Spot>, std::optional<Spot>) override {}
    void enginePause() override {}
    void engineStop() override {}
    // Stopping the timer on Close ends the StatusUpdate calls until the next Open.
    void engineClose() override { status_.stop(); }
    void engineSilent(bool) override {}
    void engineUpdateInterval(int ms) override { status_.setInterval(ms); }
    int engineMode() const override { return ModeStopped; }
    int engineTrack() const override { return 1; }
    qint64 enginePositionMs() const override { return 0; }
    qint64 engineLengthMs() const override { return 0; }
    qint64 engineTrackLengthMs(int) const override { return 0; }
    void engineNext(const QString &) override {}
    bool engineNextStarted() const override { return false; }

private:
    QString why_;
    QTimer status_;
};

} // namespace

std::unique_ptr<MediaDevice> loadMediaDevice(const std::string &module)
{
    // Kept loaded to the end: GStreamer cannot be unloaded.
    QString why;
    std::string loaderWhy;
    // The handle is never closed, even when the symbol lookup below fails.
    if (void *handle = openModule(module, &loaderWhy)) {
        // A null symbol falls through, so a module without the factory still yields the unusable
        // device.
        if (auto make = reinterpret_cast<MakeMediaDeviceFunction>(::dlsym(handle, kMakeMediaDeviceSymbol)))
            return std::unique_ptr<MediaDevice>(make());
        why = QString::fromLatin1(kMakeMediaDeviceSymbol) + QStringLiteral(" がありません");
    } else {
        why = QString::fromLocal8Bit(loaderWhy.c_str());
    }
    return std::make_unique<UnusableMediaDevice>(QStringLiteral("再生エンジン (%1) を読み込めませんでした: %2")
                                                     .arg(QString::fromLocal8Bit(module.c_str()), why));
}

std::unique_ptr<MediaDevice> loadMediaDevice() { return loadMediaDevice(kEngineModule); }

} // namespace kestrune
