#include "medley/adapters/generic/MedleyAdapterGeneric.h"

MedleyAdapterGeneric::~MedleyAdapterGeneric() { stopBeingDelegate(); }

void MedleyAdapterGeneric::getAd() { notifyViewOfFailure(std::nullopt); }

void MedleyAdapterGeneric::stopBeingDelegate() {}
