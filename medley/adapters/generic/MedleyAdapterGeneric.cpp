#include "medley/adapters/generic/MedleyAdapterGeneric.h"

MedleyAdapterGeneric::~MedleyAdapterGeneric() { stopBeingDelegate(); }

void MedleyAdapterGeneric::getAd() { notifyViewOfFailureLater(std::nullopt); }

void MedleyAdapterGeneric::stopBeingDelegate() {}
