#pragma once
// TRLNotification — native dialogs and vibration for the page.
//   "alert:withDict:"   [callbackId, message, title, labels]: shows a dialog
//                       titled title (default "Alert") with one button per
//                       comma-separated piece of labels (default "OK"); the
//                       pressed button's number, from 1, answers callbackId.
//   "confirm:withDict:" the same with the defaults "Confirm" and "OK,Cancel",
//                       except that the arguments after a missing callback
//                       identifier or message are dropped, so such a call
//                       gets alert's defaults.
//   "vibrate:withDict:" vibrates the device once; no answer.
// An argument that is missing, null or not a text counts as absent. A dialog
// without a callback identifier answers nobody; one that goes away without a
// press answers nothing. The plugin is the delegate of every dialog it shows
// (the application keeps them while on screen). Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/ui/AlertView.h"
#include "trellis/TRLPlugin.h"

class TRLNotification final : public TRLPlugin, public platform::AlertViewDelegate {
public:
    // Name "TRLNotification".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void alert(platform::Array& arguments, platform::Dictionary& options);
    void confirm(platform::Array& arguments, platform::Dictionary& options);
    void vibrate(platform::Array& arguments, platform::Dictionary& options);

    void alertView_clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) override;
};
