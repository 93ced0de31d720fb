#include "medley/adapters/event/MedleyAdapterEvent.h"

MedleyAdapterEvent::~MedleyAdapterEvent() { stopBeingDelegate(); }

void MedleyAdapterEvent::getAd() { notifyViewOfFailureLater(std::nullopt); }

void MedleyAdapterEvent::stopBeingDelegate() {}
