#include "medley/internal/MedleyView.h"

void MedleyView::adapter_didFailAd(MedleyAdNetworkAdapter&, std::optional<platform::Error>) {}

void MedleyView::adapterDidFinishAdRequest(MedleyAdNetworkAdapter&) {}
