#include "medley/adapters/mdotm/MedleyAdapterMdotM.h"

MedleyAdapterMdotM::~MedleyAdapterMdotM() { stopBeingDelegate(); }

void MedleyAdapterMdotM::getAd() { notifyViewOfFailureLater(std::nullopt); }

void MedleyAdapterMdotM::stopBeingDelegate() {}
