#pragma once

#include "app/core/views/widget_test_support.h"
#include "app_settings_notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrw::test {

// A widget test that starts from the default settings and records every save
// in m_saved and, as "save", in m_events, where a test can put its own events
// beside them to check their order.
class SettingsSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApp();
        AppSettingsNotifier& settings = AppSettingsNotifier::instance();
        settings.setSaveHook([this](const AppSettings& saved) {
            m_events.push_back("save");
            m_saved.push_back(saved);
        });
        settings.setLoaded(AppSettings{});
    }

    void TearDown() override { AppSettingsNotifier::instance().setSaveHook({}); }

    std::vector<std::string> m_events;
    std::vector<AppSettings> m_saved;
};

} // namespace qrw::test
