/*
 * Converts the touch's window location into a view's coordinates through the view's own
 * conversion.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace platform {

Point Touch::locationInView(const View& view) const { return view.convertPoint_fromView(locationInWindow, nullptr); }

} // namespace platform
