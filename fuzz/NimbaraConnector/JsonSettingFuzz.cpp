// Arbitrary bytes as the edge connector's "appsettings.json", read through the same path the
// station uses at start-up; every member the station reads is asked for.
#include "NimbaraConnector/NimbaraConnector.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray baContent(reinterpret_cast<const char *>(data), int(size));
    static const char *const aapszMembers[][2] = {{"MQTT", "FlipPublishSubscribe"},
                                                  {"MQTT", "VesselTopicId"},
                                                  {"MQTT", "RetainedSubTopics"},
                                                  {"Serilog", "Using"}};
    for (const auto &apszMember : aapszMembers) {
        const QVariant v = CNimbaraConnector::jsonSettingFromBytes(
            baContent, QString::fromLatin1(apszMember[0]), QString::fromLatin1(apszMember[1]));
        (void)isJsonBool(v);
        (void)v.toBool();
        (void)v.toString();
    }
    return 0;
}
