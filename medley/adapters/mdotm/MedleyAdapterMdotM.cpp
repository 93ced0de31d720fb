#include "medley/adapters/mdotm/MedleyAdapterMdotM.h"

MedleyAdapterMdotM::~MedleyAdapterMdotM() { stopBeingDelegate(); }

void MedleyAdapterMdotM::getAd() { notifyViewOfFailure(std::nullopt); }

void MedleyAdapterMdotM::stopBeingDelegate() {}
