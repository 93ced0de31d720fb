#include "medley/adapters/custom/MedleyAdapterCustom.h"

MedleyAdapterCustom::~MedleyAdapterCustom() { stopBeingDelegate(); }

void MedleyAdapterCustom::getAd() { notifyViewOfFailureLater(std::nullopt); }

void MedleyAdapterCustom::stopBeingDelegate() {}
