"use strict";
// Picking a piece and then one of its lit destinations, shared by the games that move
// pieces from cell to cell (Jungle, xiangqi, chess, Junqi).
(function () {
    // targetsOf(index) gives the destinations of the piece on `index` (empty for none);
    // choose(from, to) sends the move.
    function Picker(targetsOf, choose) {
        this.targetsOf = targetsOf;
        this.choose = choose;
        this.selected = null;
    }

    Picker.prototype.activate = function (index) {
        if (this.selected !== null && this.targetsOf(this.selected).indexOf(index) >= 0) {
            const from = this.selected;
            this.selected = null;
            this.choose(from, index);
            return true;
        }
        this.selected = this.targetsOf(index).length > 0 && this.selected !== index ? index : null;
        return false;
    };

    // Draws the selection ring and the lit destinations on the grid.
    Picker.prototype.draw = function (grid) {
        if (this.selected === null)
            return;
        if (this.targetsOf(this.selected).length === 0) {
            this.selected = null;
            return;
        }
        grid.mark(this.selected, "selected");
        for (const target of this.targetsOf(this.selected))
            grid.mark(target, "legal");
    };

    Picker.prototype.isTarget = function (index) {
        return this.selected !== null && this.targetsOf(this.selected).indexOf(index) >= 0;
    };

    KivoraBoard.Picker = Picker;
})();
