// The settings record and its two tables of {field, default, value name} rows, in the order in
// which values are read, written and deleted.
#include "config/config.h"

#include "platform/base/text.h"
#include "platform/registry/protect.h"

ConfigRecord Config;
char16_t (&ServerHistory)[kServerHistoryEntries][kServerHistoryCapacity] = Config.ServerHistory;

const DwordSetting DwordSettingTable[] = {
    {&Config.Zoom, 3, u"zoom"},
    {&Config.MouseMove, 1, u"mousemove"},
    {&Config.AutoReconnect, 0, u"autorecon"},
    {&Config.AutoZoom, 20, u"azoom"},
    {&Config.AutoConnect, 0, u"auto"},
    {&Config.ShowWait, 1, u"showwait"},
    {&Config.ScrollStep, 80, u"scroll_step"},
    {&Config.Ssh2, 0, u"ssh2"},
    {&Config.Ssh2Port, 22, u"ssh2_port"},
    {&Config.SharedDesk, 1, u"shareddesk"},
    {&Config.ViewOnly, 0, u"viewonly"},
    {&Config.ShareClipboard, 1, u"clipboard"},
    {&Config.ResizeRemote, 0, u"resizeremote"},
    {&Config.FitShape, 0, u"fitshape"},
    {&Config.Colours, 8, u"colours"},
    {&Config.Quality, 6, u"quality"},
    {&Config.Updates, 0, u"updates"},
    {&Config.Smooth, 0, u"smooth"},
    {&Config.LocalCursor, 0, u"cursor"},
    {nullptr, 0, nullptr},
};

const TextSetting TextSettingTable[] = {
    {Config.StartImage, kStartImageCapacity, u"start.gif", u"startimage", nullptr},
    {Config.Host, kHostCapacity, u"", u"host", nullptr},
    {Config.VncPassword, kPasswordCapacity, u"", kVncPasswordName, &Config.VncPasswordSealed},
    {Config.ServerHistory[0], kServerHistoryCapacity, u"", u"hist0a", nullptr},
    {Config.ServerHistory[1], kServerHistoryCapacity, u"", u"hist1a", nullptr},
    {Config.ServerHistory[2], kServerHistoryCapacity, u"", u"hist2a", nullptr},
    {Config.ServerHistory[3], kServerHistoryCapacity, u"", u"hist3a", nullptr},
    {Config.ServerHistory[4], kServerHistoryCapacity, u"", u"hist4a", nullptr},
    {Config.ServerHistory[5], kServerHistoryCapacity, u"", u"hist5a", nullptr},
    {Config.ServerHistory[6], kServerHistoryCapacity, u"", u"hist6a", nullptr},
    {Config.ServerHistory[7], kServerHistoryCapacity, u"", u"hist7a", nullptr},
    {Config.ServerHistory[8], kServerHistoryCapacity, u"", u"hist8a", nullptr},
    {Config.ServerHistory[9], kServerHistoryCapacity, u"", u"hist9a", nullptr},
    {Config.ServerHistory[10], kServerHistoryCapacity, u"", u"hist10a", nullptr},
    {Config.ServerHistory[11], kServerHistoryCapacity, u"", u"hist11a", nullptr},
    {Config.ServerHistory[12], kServerHistoryCapacity, u"", u"hist12a", nullptr},
    {Config.ServerHistory[13], kServerHistoryCapacity, u"", u"hist13a", nullptr},
    {Config.ServerHistory[14], kServerHistoryCapacity, u"", u"hist14a", nullptr},
    {Config.Ssh2Host, kSsh2HostCapacity, u"", u"ssh2host", nullptr},
    {Config.Ssh2User, kSsh2UserCapacity, u"", u"ssh2user", nullptr},
    {Config.Ssh2Password, kPasswordCapacity, u"", kSsh2PasswordName, &Config.Ssh2PasswordSealed},
    {Config.Ssh2KeyFile, kSsh2KeyFileCapacity, u"", u"ssh2keyfile", nullptr},
    {nullptr, 0, nullptr, nullptr, nullptr},
};

void ApplyConfigDefaults() {
    for (const DwordSetting* row = DwordSettingTable; row->name != nullptr; ++row)
        *row->field = row->defaultValue;
    for (const TextSetting* row = TextSettingTable; row->name != nullptr; ++row) {
        if (row->sealed) plat::WipeSecret(row->sealed, sizeof *row->sealed);
        plat::CopyToField(row->field, row->capacity, row->defaultText);
    }
}
