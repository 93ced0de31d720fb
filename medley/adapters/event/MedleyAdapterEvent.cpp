#include "medley/adapters/event/MedleyAdapterEvent.h"

MedleyAdapterEvent::~MedleyAdapterEvent() { stopBeingDelegate(); }

void MedleyAdapterEvent::getAd() { notifyViewOfFailure(std::nullopt); }

void MedleyAdapterEvent::stopBeingDelegate() {}
