#include "medley/adapters/iad/MedleyAdapterIAd.h"

MedleyAdapterIAd::~MedleyAdapterIAd() { stopBeingDelegate(); }

void MedleyAdapterIAd::getAd() { notifyViewOfFailure(std::nullopt); }

void MedleyAdapterIAd::stopBeingDelegate() {}
