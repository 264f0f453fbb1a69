/*
 * Creates and frees the command's recursive mutex here, where its type is complete, as unique_ptr
 * needs for the deletion.
 */
#include "RealTimeDisplay/RtdCommand.h"

#include <QRecursiveMutex>

CRtdCommand::CRtdCommand() : QObject(nullptr), m_pMutex(std::make_unique<QRecursiveMutex>()) {}

CRtdCommand::~CRtdCommand() = default;
