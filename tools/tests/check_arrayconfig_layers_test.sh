#!/usr/bin/env bash
# The array program's layer checker (tools/check_arrayconfig_layers) on the
# actioneers' rules of one way to send and one way to read again: each
# planted source below must fail it at the line that holds the offence, and
# the functions the rules leave alone, named, must pass it. Each case is a
# tree of its own in a scratch folder, the checker copied beside it, so that
# nothing but the planted file is checked; the folder goes when the test ends.
#   tools/tests/check_arrayconfig_layers_test.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
cases=0
# plant <case> <file under actioneers/> <line the checker names, or "passes"> <the file, on standard input>
plant() {
  local name=$1 file=$2 expected=$3 tree output status=0
  cases=$((cases + 1))
  tree="$scratch/$cases"
  mkdir -p "$tree/tools" "$tree/arrayconfig/actioneers"
  cp "$top/tools/check_arrayconfig_layers" "$tree/tools/"
  cat > "$tree/arrayconfig/actioneers/$file"
  output=$("$tree/tools/check_arrayconfig_layers" 2>&1) || status=$?
  if [ "$expected" = passes ]; then
    if [ "$status" -ne 0 ] || [ -n "$output" ]; then
      echo "FAILED: $name: the checker ended with $status and should have passed; it printed:"
      echo "$output"
      failures=$((failures + 1))
      return
    fi
  elif [ "$status" -eq 0 ]; then
    echo "FAILED: $name: the checker passed it"
    failures=$((failures + 1))
    return
  elif ! grep -q "^arrayconfig/actioneers/$file:$expected: " <<< "$output"; then
    echo "FAILED: $name: the checker does not name arrayconfig/actioneers/$file:$expected; it printed:"
    echo "$output"
    failures=$((failures + 1))
    return
  fi
  echo "ok: $name"
}

# Re-reads the rule must find, however they are written.
plant "a re-read split after its arrow" split_arrow.cpp 5 <<'CODE'
void CActioneer::step(ActioneerDevice device)
{
    Core::Device::ReenumeratePredicate everything;
    device->
        reenumerate(everything);
}
CODE
plant "a re-read split before its arrow" split_object.cpp 4 <<'CODE'
void CActioneer::step(ActioneerDevice device)
{
    device
        ->Refresh();
}
CODE
plant "a re-read split from its parenthesis" split_parenthesis.cpp 4 <<'CODE'
void CActioneer::step(ActioneerDevice device)
{
    Core::Device::ReenumeratePredicate everything;
    device->reenumerate
        (everything);
}
CODE
plant "a refresh written in full" qualified.cpp 3 <<'CODE'
void CActioneer::step(ActioneerDevice device)
{
    device->Core::Device::Refresh();
}
CODE
plant "a refresh taken as a pointer to a member" member_pointer.cpp 3 <<'CODE'
void CActioneer::step(ActioneerDevice device)
{
    const auto read = &Core::Device::Refresh;
    ((*device).*read)();
}
CODE
plant "a reset of the device a step changed" reset.cpp 4 <<'CODE'
void CActioneer::step(ActioneerDevice device)
{
    // The stage's arrays go with it: a Reset finds nothing again.
    device->Reset();
}
CODE
plant "a step's own function named for a re-read" forwarder.cpp 1 <<'CODE'
void CReconfigActioneer::reenumerate(const ActioneerDevice& device)
{
    readAgain(device);
}
CODE
plant "the creation operations' re-read, called in full" creation_read_again.cpp 3 <<'CODE'
bool CActioneer::step(ActioneerDevice array)
{
    return Operations::Creation::readAgain(array);
}
CODE
plant "the creation operations' re-read, its namespace open" creation_namespace.cpp 1 <<'CODE'
using namespace Operations::Creation;

bool stepOutsideTheClass(ActioneerDevice array)
{
    return readAgain(array);
}
CODE
plant "the dry loop beside the stage's own functions" dry_run.cpp 11 <<'CODE'
ControllerStage::~ControllerStage()
{
    Core::Device::ReenumeratePredicate everything;
    m_section->reenumerate(everything);
}

bool CActioneer::judgeOnStage(const std::vector<ScriptControllerSection*>& sections)
{
    Core::Device::ReenumeratePredicate everything;
    for (ScriptControllerSection* section : sections)
        section->device()->reenumerate(everything);
    return true;
}
CODE
plant "the stage's listing, named so in another file" stage_elsewhere.cpp 4 <<'CODE'
void ControllerStage::refresh() const
{
    Core::Device::ReenumeratePredicate everything;
    m_root->reenumerate(everything);
}
CODE
# Sends past CActioneer::send.
plant "a performOperation split from its parenthesis" split_send.cpp 3 <<'CODE'
void CActioneer::step(ActioneerDevice device, OperationPointer operation)
{
    device->performOperation
        (operation);
}
CODE
plant "a send inside the re-read's own function" send_in_read_again.cpp 3 <<'CODE'
void CActioneer::readAgain(ActioneerDevice device, Reading reading) const
{
    device->performOperation(m_operation);
}
CODE

# What the rules leave alone: the named functions themselves, and the names
# in comments and strings.
plant "the functions that read and send themselves" actioneer.cpp passes <<'CODE'
void CActioneer::readAgain(ActioneerDevice device, Reading reading) const
{
    if (reading == Reading::ALONE) {
        device->Refresh();
        return;
    }
    Core::Device::ReenumeratePredicate everything;
    device->reenumerate(everything);
}

bool CActioneer::readController(ScriptControllerSection* section)
{
    Core::Device::ReenumeratePredicate everything;
    return section->device()->reenumerate(everything).empty();
}

Core::OperationReturn CActioneer::send(const ActioneerDevice& device, const OperationPointer& operation,
                                      const StageEffect& effectOnStage)
{
    return device->performOperation(operation);
}

void CActioneer::step(ActioneerDevice device)
{
    // Not device->Refresh(): a reenumerate( here would read the hardware.
    m_error->addError(ERROR_COMMAND_FAILED, "performOperation( refused");
    readAgain(device);
    CActioneer::readAgain(device, Reading::ALONE);
}
CODE
plant "a reset in a comment, in a string and in other names" reset_words.cpp passes <<'CODE'
void CActioneer::dumpMatchedControllers() const
{
    // Not a Reset: the flag of the command line.
    std::printf("Reset is %s\n", m_reset || resetClears(nullptr) ? "TRUE" : "FALSE");
    m_mark.reset();
    const ResetPredicate predicate;
}
CODE
plant "the stage's own listing and ending in its file" dry_run.cpp passes <<'CODE'
ControllerStage::~ControllerStage()
{
    m_mark.reset();
    Core::Device::ReenumeratePredicate everything;
    m_section->reenumerate(everything);
}

void ControllerStage::refresh() const
{
    class DeferredListing : public Schema::Array::StagedListing {
    public:
        bool deferOperationLists() override { return true; }
    } listing;
    m_root->reenumerate(listing);
}

bool CActioneer::judgeOnStage(const std::vector<ScriptControllerSection*>& sections)
{
    for (size_t i = 1; i < sections.size(); ++i)
        readAgain(sections.front()->device());
    return true;
}
CODE

# And the tree as it is.
status=0
output=$("$top/tools/check_arrayconfig_layers" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: the tree as it is: the checker ended with $status; it printed:"
  echo "$output"
  failures=$((failures + 1))
else
  echo "ok: the tree as it is"
fi

[ "$failures" -eq 0 ]
