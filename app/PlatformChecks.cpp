/*
 * Checks the machine before start-up. PlatformTooOldMessage compares each FFmpeg library's major
 * version at run time with the one compiled in, then compares Qt's run-time version with 6.2.
 * FindMissingComponent walks kRequiredComponents in order through a probe, and IsComponentPresent
 * is the probe that really looks each name up.
 */
#include "app/PlatformChecks.h"

#include <QCoreApplication>
#include <QVersionNumber>
#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <dlfcn.h>

namespace {
constexpr int kMinimumQtMajor = 6;
constexpr int kMinimumQtMinor = 2;
} // namespace

bool IsRuntimeMajorAtLeast(unsigned runtimeVersion, unsigned buildMajor)
{
    // The packed version keeps the major from bit 16 up, so the shift drops minor and micro:
    // 0x3C0364 (60.3.100) >> 16 is 60, which passes for a build major of 60 or lower.
    return (runtimeVersion >> 16) >= buildMajor;
}

std::string PlatformTooOldMessage()
{
    // Only majors are compared, so a run-time 60.1 passes a build against 60.3, and the FFmpeg
    // sentence wins before Qt is looked at.
    if (!IsRuntimeMajorAtLeast(avformat_version(), LIBAVFORMAT_VERSION_MAJOR) ||
        !IsRuntimeMajorAtLeast(avcodec_version(), LIBAVCODEC_VERSION_MAJOR) ||
        !IsRuntimeMajorAtLeast(avutil_version(), LIBAVUTIL_VERSION_MAJOR)) {
        return QCoreApplication::translate("Pivora", "Pivora only runs on FFmpeg 5.1 or higher. Sorry!").toStdString();
    }
    // Compared as version numbers, not as text, so 6.10 counts as newer than 6.2.
    if (QVersionNumber::fromString(QString::fromLatin1(qVersion())) <
        QVersionNumber(kMinimumQtMajor, kMinimumQtMinor)) {
        return QCoreApplication::translate("Pivora", "Pivora only runs on Qt 6.2 or higher. Sorry!").toStdString();
    }
    return {};
}

bool IsComponentPresent(const std::string& name)
{
    // Any name containing ".so" is loaded as a library; every other name is looked up as an
    // encoder.
    if (name.find(".so") != std::string::npos) {
        // Kept loaded for the life of the process, like every library the program binds to.
        return ::dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr;
    }
    return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

std::string FindMissingComponent(const ComponentProbe& isPresent)
{
    for (const char* name : kRequiredComponents) {
        if (!isPresent(name)) {
            return name;
        }
    }
    return {};
}
