#pragma once

// The storage device classes, declared only: the registrations name them by
// type, while their definitions live in the layer above the device model.
namespace Schema {
class ModRoot;
class StorageSystem;
class ArrayController;
class NonBrivaneController;
class HostBusAdapter;
class StorageEnclosure;
class DriveCage;
class Expander;
class SEP;
class Array;
class LogicalDrive;
class MirrorGroup;
class ParityGroup;
class PhysicalDrive;
class NonBrivanePhysicalDrive;
class Initiator;
class TapeDrive;
}  // namespace Schema
