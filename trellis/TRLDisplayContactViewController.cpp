/*
 * When the screen disappears, it dismisses the contacts plugin's modal screen, but only if the
 * plugin still exists and is presenting one.
 */
#include "trellis/TRLDisplayContactViewController.h"

#include "trellis/TRLContacts.h"

void TRLDisplayContactViewController::viewDidDisappear(bool) {
    auto plugin = contactsPlugin();
    auto presenter = plugin ? plugin->viewController() : nullptr;
    if (presenter && presenter->modalViewController())
        presenter->dismissModalViewControllerAnimated(true);
}
