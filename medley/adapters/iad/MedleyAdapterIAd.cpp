#include "medley/adapters/iad/MedleyAdapterIAd.h"

MedleyAdapterIAd::~MedleyAdapterIAd() { stopBeingDelegate(); }

void MedleyAdapterIAd::getAd() { notifyViewOfFailureLater(std::nullopt); }

void MedleyAdapterIAd::stopBeingDelegate() {}
