#pragma once
// The main window's sequence test: up to 1000 rounds of a short burst (NMT start, an SDO write to
// the node, two writes to an absent node) whose two answers must be the node's SDO reply and its
// first transmit PDO, in either order. A failed round asks the user to start over or stop.
class Vantor;

constexpr int kSequenceTestRounds = 1000;

void RunSequenceTest(Vantor& app);
