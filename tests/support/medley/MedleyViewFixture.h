#pragma once
// A rotation view test: the mediation environment, the service stand-in as
// the bundle's MedleyServiceURL, the scripted adapters (network types 2 to
// 8), a recording delegate and a key window to place the view in.

#include "medley/internal/MedleyView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/medley/MedleyTestSupport.h"
#include "tests/support/medley/ScriptedAdapter.h"

#include <gtest/gtest.h>

namespace tw::test {

class MedleyViewFixture : public testing::Test {
protected:
    MedleyViewFixture() {
        env.setServiceURL(service.base());
        registerScriptedAdapters();
        window->makeKeyAndVisible();
    }

    // A new view (on the window unless told otherwise; the previous one is
    // taken off) whose configuration is document (downloaded the first time,
    // handed out again afterwards), once its first request cycle has run.
    void start(const std::string& document, std::vector<double> darts = {}, bool placed = true) {
        if (view)
            view->removeFromSuperview();
        delegate->events.clear();
        service.setAnswer({200, document});
        view = MedleyView::requestMedleyViewWithDelegate(delegate);
        if (!darts.empty())
            view->setTestDarts(std::move(darts));
        if (placed)
            window->addSubview(view);
        EXPECT_TRUE(env.runUntil([&] { return !view || view->currAdapter() || !delegate->outcomes().empty(); }));
    }
    void advance(double time) { env.device.automation.advance(platform::seconds(time)); }
    AdScript& script() { return AdScript::shared(); }

    MedleyEnvironment env;
    MedleyServiceStandIn service;
    std::shared_ptr<RecordingMedleyDelegate> delegate = std::make_shared<RecordingMedleyDelegate>();
    std::shared_ptr<platform::Window> window
        = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    std::shared_ptr<MedleyView> view;
};

} // namespace tw::test
