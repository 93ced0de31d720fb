#include "medley/adapters/admob/MedleyAdapterGoogleAdMobAds.h"

MedleyAdapterGoogleAdMobAds::~MedleyAdapterGoogleAdMobAds() { stopBeingDelegate(); }

void MedleyAdapterGoogleAdMobAds::getAd() { notifyViewOfFailure(std::nullopt); }

void MedleyAdapterGoogleAdMobAds::stopBeingDelegate() {}
