#include "medley/adapters/admob/MedleyAdapterGoogleAdMobAds.h"

MedleyAdapterGoogleAdMobAds::~MedleyAdapterGoogleAdMobAds() { stopBeingDelegate(); }

void MedleyAdapterGoogleAdMobAds::getAd() { notifyViewOfFailureLater(std::nullopt); }

void MedleyAdapterGoogleAdMobAds::stopBeingDelegate() {}
