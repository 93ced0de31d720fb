#include "medley/adapters/custom/MedleyAdapterCustom.h"

MedleyAdapterCustom::~MedleyAdapterCustom() { stopBeingDelegate(); }

void MedleyAdapterCustom::getAd() { notifyViewOfFailure(std::nullopt); }

void MedleyAdapterCustom::stopBeingDelegate() {}
